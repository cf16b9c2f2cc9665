/*
 * Numbers the directories breadth first and writes both path tables in that order. The extents
 * must be assigned between the two calls, as the tables record them.
 */
#include "engine/iso/PathTable.h"

#include "engine/iso/FAT.h"
#include "engine/iso/FileSystemTree.h"

#include <cstring>

std::vector<TFileSystemNode*> NumberDirectories(TFileSystemNode& Root) {
    std::vector<TFileSystemNode*> order{&Root};
    Root.Record.DirectoryNumber = 1;
    Root.Record.ParentNumber = 1;
    // The list grows while it is walked, so it is indexed: push_back may invalidate iterators. If
    // the root holds A and B, they get 2 and 3, and a folder in A gets 4 with parent 2.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (const TFileSystemNode* child : RecordOrder(*order[i]))
            if (child->IsDirectory()) {
                auto* folder = const_cast<TFileSystemNode*>(child);
                folder->Record.DirectoryNumber = std::uint16_t(order.size() + 1);
                folder->Record.ParentNumber = order[i]->Record.DirectoryNumber;
                order.push_back(folder);
            }
    return order;
}

void BuildPathTables(const std::vector<TFileSystemNode*>& Directories, std::uint8_t* L, std::uint8_t* M) {
    for (const TFileSystemNode* d : Directories) {
        const auto& r = d->Record;
        const int length = d->Parent ? r.IdentifierLength : 1;
        L[0] = M[0] = std::uint8_t(length);
        L[1] = M[1] = r.ExtAttrLength;
        PutLE32(L + 2, r.Extent);
        PutBE32(M + 2, r.Extent);
        PutLE16(L + 6, r.ParentNumber);
        PutBE16(M + 6, r.ParentNumber);
        std::memcpy(L + 8, r.Identifier.constData(), std::size_t(length));
        std::memcpy(M + 8, r.Identifier.constData(), std::size_t(length));
        // Records have even length: a 3-byte identifier takes 8 + 3 + 1 = 12 bytes, the padding
        // byte being left unwritten.
        const int record = 8 + length + (length % 2);
        L += record;
        M += record;
    }
}
