/*
 * Runs an outside reader on an exported file and returns its output; a failing tool fails the
 * test, but the function still returns what was printed.
 */
#include "support/ExportFiles.h"

#include "support/Tools.h"

#include <gtest/gtest.h>

QString SpreadsheetLines(const QString& xlsx) {
    // join takes only strings, so an empty or numeric cell ends the script with an error.
    const TToolResult r =
        RunTool("/usr/bin/python3",
                {"-c",
                 "import sys, openpyxl\n"
                 "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
                 "    sys.stdout.buffer.write(('|'.join(row) + '\\n').encode('utf-8'))\n",
                 xlsx});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return QString::fromUtf8(r.Out);
}

QString DocumentText(const QString& odt) {
    const TToolResult r = RunTool("odt2txt", {"--encoding=UTF-8", odt});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return QString::fromUtf8(r.Out);
}
