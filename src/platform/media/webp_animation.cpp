/*
 * Turns a list of RGBA frames into an animated WebP file, and reads such a file back into frames.
 * Writing runs in three steps, checking the frames, encoding them in memory and putting the bytes
 * on disk, and the first step that returns a non-empty text ends the work with that text as the
 * problem. The encoder relies on the check having passed, since it takes the canvas size from the
 * first frame. Durations become running timestamps on the way out and are turned back into
 * durations on the way in.
 */
#include "platform/media/webp_animation.h"

#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace vorla::platform {
namespace {

struct EncoderDeleter {
    void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};
// Frees the pixel buffers and not the struct, so it can look after a picture that lives on the
// stack.
struct PictureDeleter {
    void operator()(WebPPicture* p) const { WebPPictureFree(p); }
};
struct DataDeleter {
    void operator()(WebPData* d) const { WebPDataClear(d); }
};

std::string check_frames(const std::vector<ClipImage>& frames) {
    if (frames.empty()) return "there is nothing to save";
    // The sides are tested before the buffer size is compared, and the product is taken in size_t
    // so that it does not overflow an int. A 2 by 3 frame must hold exactly 24 bytes.
    for (const ClipImage& f : frames)
        if (f.width != frames[0].width || f.height != frames[0].height || f.width <= 0 || f.height <= 0 ||
            f.rgba.size() != std::size_t(f.width) * std::size_t(f.height) * 4)
            return "the frames are not all whole and of one size";
    return {};
}

std::string encode(const std::vector<ClipImage>& frames, WebPData& out, const std::function<void(float)>& progress) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) return "the encoder is not usable";
    config.quality = 70;
    config.method = 2; // fast: a clip is saved while the player waits
    std::unique_ptr<WebPAnimEncoder, EncoderDeleter> encoder(
        WebPAnimEncoderNew(frames[0].width, frames[0].height, &options));
    if (!encoder) return "out of memory";
    // The start time of the next frame in milliseconds. Frames of 40 and 60 are added at 0 and 40,
    // and the closing call gets 100.
    int timestamp = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return "the encoder is not usable";
        std::unique_ptr<WebPPicture, PictureDeleter> owned(&picture);
        picture.width = frames[i].width;
        picture.height = frames[i].height;
        // Set before the import, which chooses the pixel layout it fills by this flag.
        picture.use_argb = 1;
        if (!WebPPictureImportRGBA(&picture, frames[i].rgba.data(), frames[i].width * 4)) return "out of memory";
        // The error text belongs to the encoder; it is copied into the returned string before the
        // encoder is deleted.
        if (!WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config))
            return WebPAnimEncoderGetError(encoder.get());
        // At least one millisecond is added, so timestamps keep rising; a negative duration would
        // send them backwards, which the encoder refuses.
        timestamp += std::max(frames[i].milliseconds, 1);
        if (progress) progress(float(i + 1) / float(frames.size()));
    }
    // The call without a picture ends the animation. Its timestamp is what gives the last frame
    // its duration, as no later frame does.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr) ||
        !WebPAnimEncoderAssemble(encoder.get(), &out))
        return WebPAnimEncoderGetError(encoder.get());
    return {};
}

std::string reason(int error) {
    if (error == ENOSPC || error == EDQUOT) return "the disk is full";
    if (error == EACCES || error == EPERM || error == EROFS) return "the folder is not writable";
    if (error == ENOENT || error == ENOTDIR) return "the folder is not there";
    return std::strerror(error);
}

std::string write_file(const WebPData& data, const std::filesystem::path& file) {
    std::filesystem::path part = file;
    part += ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) return reason(errno);
    bool ok = std::fwrite(data.bytes, 1, data.size, out) == data.size && std::fflush(out) == 0;
    // Read before fclose, which may change errno.
    int error = errno;
    // Buffered data can still fail to reach the disk at closing, so a failure here counts as a
    // failed write.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    std::error_code ec;
    // The file takes its final name only after it is written and closed, so a half-written clip is
    // not seen under that name.
    if (ok) std::filesystem::rename(part, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(part, ec);
        return reason(ok ? ec.value() : error);
    }
    return {};
}

} // namespace

std::string write_webp_animation(const std::vector<ClipImage>& frames, const std::filesystem::path& file,
                                 const std::function<void(float)>& progress) {
    if (std::string problem = check_frames(frames); !problem.empty()) return problem;
    WebPData data;
    // Starts empty so that the owner below can clear it even when encoding stops before there are
    // bytes.
    WebPDataInit(&data);
    std::unique_ptr<WebPData, DataDeleter> owned(&data);
    if (std::string problem = encode(frames, data, progress); !problem.empty()) return problem;
    return write_file(data, file);
}

DecodedAnimation read_webp_animation(const std::filesystem::path& file) {
    DecodedAnimation result;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Catches a file that could not be opened: the stream has then failed without reaching an end.
    if (!in && !in.eof()) {
        result.error = "cannot read " + file.string();
        return result;
    }
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        result.error = "the decoder is not usable";
        return result;
    }
    options.color_mode = MODE_RGBA;
    // A view of the bytes, not a copy, so they must outlive the decoder.
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        result.error = "not an animated WebP image";
        return result;
    }
    result.width = int(info.canvas_width);
    result.height = int(info.canvas_height);
    int last = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
            result.error = "a frame does not decode";
            break;
        }
        const std::size_t length = std::size_t(result.width) * std::size_t(result.height) * 4;
        // The pixels lie in a buffer of the decoder's that the next frame overwrites, so they are
        // copied. The timestamp is the frame's end: ends at 40 and 100 give durations of 40 and
        // 60. When a later frame fails, the ones before it stay in the result beside the error.
        result.frames.push_back({result.width, result.height, {pixels, pixels + length}, timestamp - last});
        last = timestamp;
    }
    WebPAnimDecoderDelete(decoder);
    return result;
}

} // namespace vorla::platform
