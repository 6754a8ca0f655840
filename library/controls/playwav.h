#pragma once
// Sound files.

#include "runtime/core/value.h"

// Starts playing the wave file cWavfile and does not wait for it. False when
// there is no such file; true otherwise, also when no player could play it.
bool kpPlayWav(const rt::Value& cWavfile);
