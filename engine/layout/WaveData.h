#pragma once
// Where the audio of a RIFF/WAVE file lies: the payload of its "data" chunk, wherever the
// chunk sits. The chunks are walked with bounds checks, so a damaged or crafted file can
// neither hang the walk nor give an offset or size outside the file.

#include <QIODevice>

#include <cstdint>

// Finds the "data" chunk of the open file (a payload running past the end of the file is
// cut at the end). False when the file is not RIFF/WAVE or holds no "data" chunk.
bool FindWaveData(QIODevice& file, std::int64_t& offset, std::int64_t& size);
