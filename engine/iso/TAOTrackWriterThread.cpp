/*
 * Sets the inherited TAO_Write fields for one track and adds no behaviour; the total and data
 * sector counts are equal.
 */
#include "engine/iso/TAOTrackWriterThread.h"

TAOTrackWriter::TAOTrackWriter(const TDriveData& Drive, std::int64_t TotalSectors, bool Debug,
                               bool LegacyWrite, bool Test, bool CloseSession) {
    FDrive = Drive;
    FSectors = TotalSectors;
    FDataSectors = TotalSectors;
    FDebug = Debug;
    FWrite12 = LegacyWrite;
    FTestWrite = Test;
    FCloseSession = CloseSession;
    FreeOnTerminate = true;
}
