#pragma once

#include <AL/al.h>
#include <AL/alc.h>

// The extensions this backend asks for. The web's OpenAL (on Web Audio) has no alext.h and
// offers none of them, so their names are given here where the header is missing.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
#ifndef ALC_APIENTRY
#define ALC_APIENTRY
#endif
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
typedef ALCdevice*(ALC_APIENTRY* LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef void(ALC_APIENTRY* LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
typedef ALCboolean(ALC_APIENTRY* LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum,
                                                                   ALCenum);
#endif
