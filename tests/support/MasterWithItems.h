#pragma once
// A main window in a fresh program folder (not its first run) whose playlist holds two
// short MP3 files: A (stereo, untagged) and B (mono, titled "Bee"). Dialogs are scripted.

#include "mainwindow/Unit1.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

class TMasterWithItems : public ::testing::Test {
protected:
    TTempAppDir App;
    TScriptedDialogs Boxes;
    QTemporaryDir Music;
    std::unique_ptr<Tmaster> M;
    QString A, B;

    void SetUp() override;
    void TearDown() override;
    // Selects exactly these rows, the last one current.
    void Select(std::initializer_list<int> rows);
};
