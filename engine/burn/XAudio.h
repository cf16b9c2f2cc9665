#pragma once
// The program's one MP3 decoder, with the file input module registered; it is made
// when the program starts and deleted when it ends. Only one thread may use it at a
// time, and only one input may be open on it at a time.

#include "platform/xaudio/Decoder.h"

extern XA_DecoderInfo* MP3Decoder;
extern XA_InputModule FileInputModule;
