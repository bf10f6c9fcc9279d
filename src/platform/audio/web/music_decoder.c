// The page's music decoder: opusfile in a wasm module of its own, run by music_worker.js off the
// main thread. Each decoder reads one clip's bytes, which the worker keeps in this module's memory.
#include <emscripten.h>
#include <opusfile.h>
#include <stdlib.h>

// The largest Opus packet is 120 ms at 48 kHz; a read fills at most this many frames.
#define CHUNK_FRAMES 5760

typedef struct {
    OggOpusFile* file;
    int channels;
    float samples[CHUNK_FRAMES * 2];
} Decoder;

EMSCRIPTEN_KEEPALIVE Decoder* decoder_open(const unsigned char* bytes, int size) {
    int error = 0;
    OggOpusFile* file = op_open_memory(bytes, (size_t)size, &error);
    if (!file) {
        return NULL;
    }
    Decoder* decoder = malloc(sizeof(Decoder));
    decoder->file = file;
    decoder->channels = op_channel_count(file, 0);
    if (decoder->channels < 1 || decoder->channels > 2 || op_link_count(file) != 1) {
        op_free(file);
        free(decoder);
        return NULL;
    }
    return decoder;
}

EMSCRIPTEN_KEEPALIVE int decoder_channels(const Decoder* decoder) {
    return decoder->channels;
}

EMSCRIPTEN_KEEPALIVE double decoder_frames(const Decoder* decoder) {
    return (double)op_pcm_total(decoder->file, 0);
}

EMSCRIPTEN_KEEPALIVE int decoder_seek(Decoder* decoder, double frame) {
    return op_pcm_seek(decoder->file, (ogg_int64_t)frame);
}

EMSCRIPTEN_KEEPALIVE float* decoder_samples(Decoder* decoder) {
    return decoder->samples;
}

// Decodes up to `frames` (at most CHUNK_FRAMES) interleaved into decoder_samples; returns how many,
// 0 at the end, negative on an error. Samples are held where 16 bits would hold them, as the
// native players get them.
EMSCRIPTEN_KEEPALIVE int decoder_read(Decoder* decoder, int frames) {
    if (frames > CHUNK_FRAMES) {
        frames = CHUNK_FRAMES;
    }
    int done = 0;
    while (done < frames) {
        float* at = decoder->samples + done * decoder->channels;
        int got = op_read_float(decoder->file, at, (frames - done) * decoder->channels, NULL);
        if (got == OP_HOLE) {
            continue;
        }
        if (got < 0) {
            return got;
        }
        if (got == 0) {
            break;
        }
        for (int i = 0; i < got * decoder->channels; ++i) {
            at[i] = at[i] < -1.0f ? -1.0f : at[i] > 32767.0f / 32768 ? 32767.0f / 32768 : at[i];
        }
        done += got;
    }
    return done;
}

EMSCRIPTEN_KEEPALIVE void decoder_close(Decoder* decoder) {
    op_free(decoder->file);
    free(decoder);
}
