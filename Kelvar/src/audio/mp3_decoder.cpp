/*
 * Decodes a whole MP3 file into interleaved signed 16-bit samples with libmpg123, which is
 * initialised once per process. It checks that the file exists, then makes a quiet decoder handle,
 * restricts output to 16-bit mono or stereo, and reads the stream format. Next it appends decoded
 * chunks until the stream ends, refusing to grow past max_bytes or to change rate or channel count
 * midway. The handle is closed and deleted on every return by its unique_ptr deleter, and out is
 * written only on success.
 */
#include "audio/mp3_decoder.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace kel::audio::detail {

namespace {

struct HandleCloser {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, HandleCloser>;

bool file_exists(const char* path) {
    // A separate open check lets a missing file report FileNotFound rather than FileBad.
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Any rate, mono or stereo, always 16-bit signed output.
void request_16_bit_output(mpg123_handle* handle) {
    // Every output format is cleared first, then 16-bit signed mono or stereo is allowed at each
    // rate the library supports.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    std::size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (std::size_t i = 0; i < rate_count; ++i) {
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
}

}  // namespace

Result decode_mp3(const char* path, std::size_t max_bytes, DecodedAudio* out) {
    static std::once_flag library_ready;
    std::call_once(library_ready, [] { mpg123_init(); });

    if (!path || !file_exists(path)) return Result::FileNotFound;

    int error = MPG123_OK;
    Mpg123Handle handle(mpg123_new(nullptr, &error));
    if (!handle) return Result::FileBad;
    // The decoder's own complaints about damaged frames would go to stderr.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    request_16_bit_output(handle.get());
    if (mpg123_open(handle.get(), path) != MPG123_OK) return Result::FileBad;

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK) return Result::FileBad;
    // Both the format and the rate are checked, since the sound's length is later divided by the
    // rate.
    if (encoding != MPG123_ENC_SIGNED_16 || (channels != 1 && channels != 2) || rate <= 0) return Result::FileBad;

    std::vector<std::int16_t> samples;
    unsigned char chunk[16384];
    for (;;) {
        std::size_t done = 0;
        const int status = mpg123_read(handle.get(), chunk, sizeof(chunk), &done);
        if (done > 0) {
            // The limit is checked before appending, so the stored bytes never exceed max_bytes.
            if ((samples.size() * sizeof(std::int16_t)) + done > max_bytes) return Result::FileTooLarge;
            const std::size_t first = samples.size();
            // An odd trailing byte of a chunk is dropped.
            samples.resize(first + done / sizeof(std::int16_t));
            std::memcpy(samples.data() + first, chunk, (done / sizeof(std::int16_t)) * sizeof(std::int16_t));
        }
        if (status == MPG123_DONE) break;
        if (status == MPG123_NEW_FORMAT) {
            long new_rate = 0;
            int new_channels = 0;
            mpg123_getformat(handle.get(), &new_rate, &new_channels, &encoding);
            // A format change mid-stream is accepted only when the rate and channel count stay the
            // same.
            if (new_rate != rate || new_channels != channels) return Result::FileBad;
            continue;
        }
        if (status != MPG123_OK) return Result::FileBad;
    }

    // Drop a partial frame so the sample count is a whole number of frames.
    samples.resize(samples.size() - samples.size() % std::size_t(channels));
    // A stream that decodes to no whole frame counts as a bad file.
    if (samples.empty()) return Result::FileBad;

    out->samples = std::move(samples);
    out->sample_rate = int(rate);
    out->channels = channels;
    return Result::Ok;
}

}  // namespace kel::audio::detail
