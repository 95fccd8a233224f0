// Movie decoding and encoding through FFmpeg's libraries (its headers stay in this folder).
#include "shim/media/movie_file.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Prelk::Media {

namespace {

// The stand-in plays the game's own movies only: nothing outside these is opened, so a file of
// another kind never reaches the rest of FFmpeg's readers.
constexpr const char* kAllCodecs = "wmv1,wmv2,wmv3,wmav1,wmav2";
// A longer movie than this is taken to be a broken header.
constexpr int64_t kMaxDuration = 4LL * 3600 * kUnitsPerSecond;
// Packets read or decoding failures in a row after which a stream counts as unreadable.
constexpr int kMaxPacketsWithoutPicture = 4096;
// Each call of Next starts its counts at zero and returns with the first good frame, so a damaged
// stretch with 31 failures is still passed over; the 32nd ends the call with -1.
constexpr int kMaxFailuresInARow = 32;
// Size of the buffer through which FFmpeg pulls bytes from ReadMemory.
constexpr int kMemoryBlock = 16384;

// The buffer starts zeroed, so the text is terminated whatever av_strerror writes into it.
std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A read cursor over bytes that belong to the caller. ReadMemory and SeekMemory keep `at` within
// 0..size, which lets them subtract without wrapping.
struct MemorySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

// FFmpeg's read callback. Near the end it hands out less than was asked: 20000 bytes read in
// blocks of 16384 come as 16384, then 3616, then AVERROR_EOF. The end must be that code, since
// FFmpeg does not take a count of 0 for it.
int ReadMemory(void* opaque, uint8_t* buffer, int bytes) {
    auto* source = static_cast<MemorySource*>(opaque);
    const size_t left = source->size - source->at;
    if (left == 0) return AVERROR_EOF;
    const size_t n = std::min(left, static_cast<size_t>(bytes > 0 ? bytes : 0));
    std::memcpy(buffer, source->data + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// FFmpeg's seek callback: returns the new position, or -1 with the cursor left where it was.
int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<MemorySource*>(opaque);
    // AVSEEK_SIZE asks for the total size and must not move the cursor.
    if ((whence & AVSEEK_SIZE) != 0) return static_cast<int64_t>(source->size);
    int64_t base = 0;
    // AVSEEK_FORCE is only a flag beside the origin, so it is masked off before the origin is
    // compared.
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<int64_t>(source->at); break;
        case SEEK_END: base = static_cast<int64_t>(source->size); break;
        default: return -1;
    }
    // Tested before base and offset are added, so the sum can neither overflow nor leave 0..size.
    // With size 100 and the cursor at 40, SEEK_CUR takes offsets from -40 to 60. Landing on size
    // itself is allowed; the next read then reports the end.
    if (offset < -base || offset > static_cast<int64_t>(source->size) - base) return -1;
    source->at = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(source->at);
}

// Turns a count of `base` ticks into kUnitsPerSecond units: 1500 ticks of 1/1000 s become one and
// a half times kUnitsPerSecond. av_rescale_q works with a wide intermediate and rounds to the
// nearest unit.
int64_t ToUnits(int64_t value, AVRational base) {
    return av_rescale_q(value, base, AVRational{1, static_cast<int>(kUnitsPerSecond)});
}

// The container of a file or of bytes in memory, opened as ASF only.
struct Container {
    // FFmpeg holds the address of this member for as long as `io` lives, so it has to stay in
    // place.
    MemorySource memory;
    // Set by OpenMemory only; for a file, the format context opens and closes its own I/O.
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    Container() = default;
    // A copy would free the same contexts twice, and its `io` would still read through the first
    // object's cursor.
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    // Copes with a container at any stage of opening, because avformat_close_input accepts a null
    // context. The format goes first, as it still refers to `io`.
    ~Container() {
        avformat_close_input(&format);
        if (io != nullptr) {
            // The buffer is freed through `io` and not through the pointer OpenMemory allocated,
            // because FFmpeg may have replaced it by another in the meantime.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    bool OpenFile(const std::string& path, std::string* error) {
        format = avformat_alloc_context();
        if (format == nullptr) {
            *error = "out of memory";
            return false;
        }
        // The context frees this string itself, so it has to come from FFmpeg's allocator. With
        // the list in place a path that reads like a network address is not fetched.
        format->protocol_whitelist = av_strdup("file");
        // Naming the input format skips FFmpeg's probing: a file of another kind goes to the ASF
        // reader and fails there.
        const int opened = avformat_open_input(&format, path.c_str(), av_find_input_format("asf"),
                                               nullptr);
        if (opened < 0) {
            format = nullptr;  // freed by the failed open
            *error = "not a movie file (" + ErrorText(opened) + ")";
            return false;
        }
        return true;
    }

    // Keeps only the pointer, so the bytes must stay alive and unchanged for as long as this
    // container is read.
    bool OpenMemory(const uint8_t* data, size_t size, std::string* error) {
        memory = MemorySource{data, size, 0};
        // Must come from av_malloc, because FFmpeg may free or reallocate the buffer on its own.
        auto* buffer = static_cast<uint8_t*>(av_malloc(kMemoryBlock));
        if (buffer == nullptr) {
            *error = "out of memory";
            return false;
        }
        // The 0 and the null write callback make the context read-only.
        io = avio_alloc_context(buffer, kMemoryBlock, 0, &memory, ReadMemory, nullptr, SeekMemory);
        if (io == nullptr) {
            // Nothing owns the buffer until `io` exists, so it is freed by hand here. Failures
            // further down leave `io` and its buffer to the destructor.
            av_free(buffer);
            *error = "out of memory";
            return false;
        }
        format = avformat_alloc_context();
        if (format == nullptr) {
            *error = "out of memory";
            return false;
        }
        format->pb = io;
        // Tells avformat_close_input that `pb` is not its own to close; the destructor does that.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        const int opened = avformat_open_input(&format, nullptr, av_find_input_format("asf"), nullptr);
        if (opened < 0) {
            // The failed open has freed the context, but not the custom `io`, which the destructor
            // still releases.
            format = nullptr;
            *error = "not a movie file (" + ErrorText(opened) + ")";
            return false;
        }
        return true;
    }

    // Reads the streams' descriptions, with the codecs limited to the game's own.
    bool FindStreams(std::string* error) {
        // Set before the streams are examined, because avformat_find_stream_info may open decoders
        // to learn what the header leaves out.
        format->codec_whitelist = av_strdup(kAllCodecs);
        // These two bound how far the examination reads: 1 MiB of data or 2 s of play time, the
        // latter counted in AV_TIME_BASE ticks.
        format->probesize = 1 << 20;
        format->max_analyze_duration = 2 * AV_TIME_BASE;
        const int found = avformat_find_stream_info(format, nullptr);
        if (found < 0) {
            *error = "unreadable streams (" + ErrorText(found) + ")";
            return false;
        }
        return true;
    }
};

}  // namespace

// Everything one open movie needs. It derives from Container so that its own destructor, which
// frees the codec, runs before the container is closed.
struct MovieDecoder::State : Container {
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scale = nullptr;
    std::vector<uint8_t> planar;  // the scaler's YUV 4:2:0 output
    // Index into format->streams, -1 until Start has chosen one.
    int stream = -1;
    // True once the decoder has been told that no more packets follow. Seek clears it, so a movie
    // played to its end can be played again.
    bool draining = false;
    // Time of the last picture handed out, from which a picture without a time of its own is
    // placed.
    int64_t lastTime = 0;

    // Each of these calls accepts null, so a State whose Start failed halfway is released the same
    // way as a complete one.
    ~State() {
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
};

MovieDecoder::MovieDecoder() {
    // The reasons a movie is refused are the stand-in's to tell, once per file.
    static const bool quiet = [] {
        // The level belongs to the whole process, not to this decoder, so any other user of FFmpeg
        // in it falls silent too.
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}
// Defined here because State is a complete type only in this file, and destroying state_ needs
// that.
MovieDecoder::~MovieDecoder() = default;

// Opening again replaces the whole State, so nothing of the former movie's position or decoder
// carries over.
bool MovieDecoder::OpenFile(const std::string& path, std::string* error) {
    state_ = std::make_unique<State>();
    return state_->OpenFile(path, error) && Start(error);
}

// The bytes are read during Next and Seek as well as here, so the caller keeps them until the
// decoder is closed or opened anew.
bool MovieDecoder::OpenMemory(const uint8_t* data, size_t size, std::string* error) {
    state_ = std::make_unique<State>();
    return state_->OpenMemory(data, size, error) && Start(error);
}

// Second half of both opens: picks the video stream, checks it, sets up its decoder and only then
// fills info_. The checks run from cheap to costly, so a refused stream never gets a decoder
// context. On failure *error holds the reason that is shown for the file.
bool MovieDecoder::Start(std::string* error) {
    State& s = *state_;
    if (!s.FindStreams(error)) return false;
    const AVCodec* decoder = nullptr;
    // Asking for the decoder as well makes FFmpeg pass over streams it has no decoder for.
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream < 0 || decoder == nullptr) {
        *error = "no video stream this game plays";
        return false;
    }
    AVStream* stream = s.format->streams[s.stream];
    const AVCodecParameters* parameters = stream->codecpar;
    // The list in FindStreams works by decoder name; this test settles by codec id whether the
    // chosen stream is one of the three video kinds.
    if (parameters->codec_id != AV_CODEC_ID_WMV1 && parameters->codec_id != AV_CODEC_ID_WMV2 &&
        parameters->codec_id != AV_CODEC_ID_WMV3) {
        *error = std::string("video codec ") + avcodec_get_name(parameters->codec_id) +
                 " is not one this game plays";
        return false;
    }
    // The size comes from the file's header and later determines every picture buffer, so it is
    // bounded before anything is allocated from it.
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxMovieWidth ||
        parameters->height > kMaxMovieHeight) {
        *error = "picture size " + std::to_string(parameters->width) + " x " +
                 std::to_string(parameters->height) + " is refused";
        return false;
    }
    s.codec = avcodec_alloc_context3(decoder);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, parameters) < 0) {
        *error = "out of memory";
        return false;
    }
    // The stream can announce another size than its header did; this holds the decoder to the same
    // number of pixels.
    s.codec->max_pixels = static_cast<int64_t>(kMaxMovieWidth) * kMaxMovieHeight;
    // One thread decodes in the caller's own thread, with no pool to wait for when the codec is
    // freed.
    s.codec->thread_count = 1;
    const int opened = avcodec_open2(s.codec, decoder, nullptr);
    if (opened < 0) {
        *error = "the video decoder refuses the stream (" + ErrorText(opened) + ")";
        return false;
    }
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.packet == nullptr || s.frame == nullptr) {
        *error = "out of memory";
        return false;
    }
    // Next converts every picture to this size, so a caller may size its buffers once after
    // opening.
    info_.width = parameters->width;
    info_.height = parameters->height;
    // Stays 0 when neither the file nor the stream states a length. The file's own value counts in
    // AV_TIME_BASE ticks, the stream's in its time base, hence the two conversions.
    int64_t duration = 0;
    // The file's play time first (the longer of its streams, the sound's encoder padding
    // included); the video stream's own may end at its last picture's start.
    if (s.format->duration > 0)
        duration = av_rescale(s.format->duration, kUnitsPerSecond, AV_TIME_BASE);
    else if (stream->duration > 0)
        duration = ToUnits(stream->duration, stream->time_base);
    // A negative length becomes 0 and one above four hours becomes four hours; the movie is still
    // played.
    info_.duration = std::clamp<int64_t>(duration, 0, kMaxDuration);
    // The average rate is preferred, the guessed one stands in when it is unset. A rate of 25/1
    // gives kUnitsPerSecond / 25, while 1000/1 falls outside the range and gives the default of a
    // thirtieth of a second.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // Rates outside 1..240 pictures a second are a broken header: pictures keep their own times.
    info_.frameDuration = rate.num > 0 && rate.den > 0 && av_q2d(rate) >= 1.0 && av_q2d(rate) <= 240.0
                              ? static_cast<int64_t>(kUnitsPerSecond / av_q2d(rate))
                              : kUnitsPerSecond / 30;
    return true;
}

// Returns 1 with a picture, 0 at the end and -1 with *error set. Each turn first asks the decoder
// for a finished frame and reads another packet only when the decoder says it needs one, so frames
// it still holds are never skipped.
int MovieDecoder::Next(MoviePicture* picture, std::string* error) {
    if (state_ == nullptr || state_->codec == nullptr) {
        *error = "not open";
        return -1;
    }
    State& s = *state_;
    int packets = 0;
    int failures = 0;
    while (packets < kMaxPacketsWithoutPicture && failures < kMaxFailuresInARow) {
        const int received = avcodec_receive_frame(s.codec, s.frame);
        if (received == 0) {
            AVFrame* f = s.frame;
            // Checked per frame, since the size may change inside the stream after Start has
            // checked the header's.
            if (f->width <= 0 || f->height <= 0 || f->width > kMaxMovieWidth ||
                f->height > kMaxMovieHeight) {
                av_frame_unref(f);
                ++failures;
                continue;
            }
            const int w = info_.width;
            const int h = info_.height;
            // The chroma planes are half as wide and half as high, rounded down: a width of 65
            // gives 32.
            const int cw = w / 2;
            const int ch = h / 2;
            const uint8_t* planes[3] = {f->data[0], f->data[1], f->data[2]};
            // A pitch is usually larger than the row, because FFmpeg pads rows for alignment. That
            // is why the planes are copied row by row below.
            int pitches[3] = {f->linesize[0], f->linesize[1], f->linesize[2]};
            // Another layout or size than the stream's own goes through the scaler first.
            if (f->format != AV_PIX_FMT_YUV420P || f->width != w || f->height != h) {
                // Returns the old context while the sizes and layout stay the same, and otherwise
                // frees it and makes a new one. The result must therefore replace s.scale, even
                // when it is null.
                s.scale = sws_getCachedContext(s.scale, f->width, f->height,
                                               static_cast<AVPixelFormat>(f->format), w, h,
                                               AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                               nullptr);
                // Alignment 1 packs the rows without padding; a 64 x 32 picture takes 3072 bytes.
                const int bytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, w, h, 1);
                if (s.scale == nullptr || bytes <= 0) {
                    av_frame_unref(f);
                    *error = "picture layout cannot be converted";
                    return -1;
                }
                s.planar.resize(static_cast<size_t>(bytes));
                // FFmpeg works with up to four planes; YUV 4:2:0 fills the first three and leaves
                // the last null.
                uint8_t* out[4] = {};
                int outPitch[4] = {};
                av_image_fill_arrays(out, outPitch, s.planar.data(), AV_PIX_FMT_YUV420P, w, h, 1);
                sws_scale(s.scale, f->data, f->linesize, 0, f->height, out, outPitch);
                for (int i = 0; i < 3; ++i) {
                    planes[i] = out[i];
                    pitches[i] = outPitch[i];
                }
            }
            // One byte per pixel for Y, then two quarter planes: 64 x 32 gives 2048 + 2 * 512 =
            // 3072 bytes, with no padding between rows.
            picture->yv12.resize(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch);
            // Moves on through all three planes, so the order of the loops is the order of the
            // planes in the buffer.
            uint8_t* at = picture->yv12.data();
            for (int row = 0; row < h; ++row, at += w)
                std::memcpy(at, planes[0] + static_cast<ptrdiff_t>(row) * pitches[0], w);
            // YV12 keeps V before U.
            for (int plane : {2, 1})
                for (int row = 0; row < ch; ++row, at += cw)
                    std::memcpy(at, planes[plane] + static_cast<ptrdiff_t>(row) * pitches[plane], cw);
            const AVStream* stream = s.format->streams[s.stream];
            int64_t time = f->best_effort_timestamp;
            // A picture without a time follows the last one by one frame. Otherwise the stream's
            // start is taken off, so the movie begins at 0: a picture at 3100 ms in a stream that
            // starts at 3100 ms gets time 0.
            if (time == AV_NOPTS_VALUE)
                time = s.lastTime + info_.frameDuration;
            else {
                time = ToUnits(time, stream->time_base);
                if (stream->start_time != AV_NOPTS_VALUE) time -= ToUnits(stream->start_time, stream->time_base);
            }
            // A time before the start or beyond four hours is pulled to the nearer limit, so
            // callers never see a negative one.
            picture->time = std::clamp<int64_t>(time, 0, kMaxDuration);
            s.lastTime = picture->time;
            av_frame_unref(f);
            return 1;
        }
        // Reached only after draining, when the last held picture has been handed out.
        if (received == AVERROR_EOF) return 0;
        // Any other error is counted and the decoder is asked again, so one bad picture does not
        // end the movie.
        if (received != AVERROR(EAGAIN)) {
            ++failures;
            continue;
        }
        // The decoder wants more input but the file has none left, which is an end and not an
        // error.
        if (s.draining) return 0;
        const int read = av_read_frame(s.format, s.packet);
        if (read < 0) {
            // The end of the file (or of what is readable) drains the decoder.
            s.draining = true;
            // The null packet makes the decoder give up the pictures it still holds, then answer
            // AVERROR_EOF.
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        // Packets of the other streams count too, so a file with thousands of sound packets and no
        // picture does not keep the caller here to its end.
        ++packets;
        if (s.packet->stream_index == s.stream && avcodec_send_packet(s.codec, s.packet) < 0)
            ++failures;
        // av_read_frame hands over a reference each time; it is dropped for the packets of other
        // streams and refused ones as well.
        av_packet_unref(s.packet);
    }
    *error = failures >= kMaxFailuresInARow ? "the video cannot be decoded"
                                            : "no picture in the stream";
    return -1;
}

// Goes to a key picture at or before `time`, not to the picture at `time`: the caller has to call
// Next until the times reach it. With key pictures a second apart at 30 pictures a second, a seek
// to 1.5 s can land on picture 30, fifteen short of the wanted one.
bool MovieDecoder::Seek(int64_t time) {
    if (state_ == nullptr || state_->codec == nullptr) return false;
    State& s = *state_;
    const AVStream* stream = s.format->streams[s.stream];
    int64_t target = av_rescale_q(std::max<int64_t>(time, 0), AVRational{1, static_cast<int>(kUnitsPerSecond)},
                                  stream->time_base);
    // Undoes the subtraction in Next: the caller's times count from 0, the stream's from its own
    // start.
    if (stream->start_time != AV_NOPTS_VALUE) target += stream->start_time;
    const int sought = av_seek_frame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD);
    // Drops pictures of the old position, and brings a drained decoder back to accepting packets.
    // It happens even when the seek failed.
    avcodec_flush_buffers(s.codec);
    s.draining = false;
    s.lastTime = 0;
    return sought >= 0;
}

// ---- Sound ----

namespace {
// A sound stream of another rate or channel count than these is a broken header.
constexpr int kMinSoundRate = 8000;
constexpr int kMaxSoundRate = 96000;
constexpr int kMaxSoundChannels = 8;
// A decoded frame longer than this is refused (Windows Media audio frames hold 2048 at most).
constexpr int kMaxSoundFrameSamples = 16384;
}  // namespace

// Like the movie decoder's State, with a resampler behind the codec and an output position that
// Place keeps.
struct SoundDecoder::State : Container {
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resample = nullptr;
    int stream = -1;
    bool draining = false;
    bool flushed = false;  // the resampler's tail has been taken
    // The sound's timeline: each decoded frame goes where its own time puts it. The decoder's
    // frames carry the time of the packet that completed them, one frame after their start
    // (their overlap with the next one): the first frame of a file starts a frame in.
    int64_t produced = 0;  // output frames handed out, from the start
    // Holds one frame's sound between Convert and Place, which may drop its beginning; kept here
    // to reuse the storage.
    std::vector<float> converted;

    ~State() {
        swr_free(&resample);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }

    // Appends the converted frames to *out where `time` (stream time base) puts them: after
    // silence for a gap, without the frames that lie before what was handed out already.
    void Place(int64_t time, int samples, int rate, std::vector<float>* out) {
        // Counted in floats, two for each stereo frame. With 1000 frames produced, sound that
        // belongs at 1200 gets 200 frames of silence before it; sound that belongs at 900 loses
        // its first 200 floats, which are 100 frames.
        size_t skip = 0;
        // Without a time the sound simply follows what came before.
        if (time != AV_NOPTS_VALUE) {
            const AVStream* st = format->streams[stream];
            const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
            // The frame's own length is taken off in output frames: at an output rate twice the
            // stream's, 1024 samples count as 2048.
            const int64_t at = av_rescale_q(time - start, st->time_base, AVRational{1, kSoundRate}) -
                               av_rescale(samples, kSoundRate, rate);
            // A gap or an overlap of at most a second is the timeline's; more is a broken time.
            if (at > produced && at - produced <= kSoundRate) {
                out->insert(out->end(), static_cast<size_t>(at - produced) * 2, 0.0f);
                produced = at;
            } else if (at < produced && produced - at <= kSoundRate) {
                // Capped at what there is, so a frame that lies wholly in the past adds nothing.
                skip = std::min(converted.size(), static_cast<size_t>(produced - at) * 2);
            }
        }
        // When the time was more than a second off, neither case above applied and the sound is
        // joined on directly.
        out->insert(out->end(), converted.begin() + static_cast<ptrdiff_t>(skip), converted.end());
        produced += static_cast<int64_t>(converted.size() - skip) / 2;
    }

    // Converts `samples` input frames (null: the resampler's tail) and appends them to *out.
    bool Convert(const uint8_t** data, int samples, std::vector<float>* out) {
        // An upper limit that includes what the resampler still holds from earlier calls; the true
        // count is known only after the conversion.
        const int room = swr_get_out_samples(resample, samples);
        if (room < 0) return false;
        if (room == 0) return true;
        const size_t at = out->size();
        out->resize(at + static_cast<size_t>(room) * 2);
        // Taken after the resize, which may have moved the vector's storage.
        auto* target = reinterpret_cast<uint8_t*>(out->data() + at);
        const int made = swr_convert(resample, &target, room, data, samples);
        if (made < 0) {
            // Leaves *out as it was before the failed call.
            out->resize(at);
            return false;
        }
        // Gives back the part of the room that was not filled.
        out->resize(at + static_cast<size_t>(made) * 2);
        return true;
    }
};

SoundDecoder::SoundDecoder() {
    av_log_set_level(AV_LOG_QUIET);
}
SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::OpenFile(const std::string& path, std::string* error) {
    state_ = std::make_unique<State>();
    return state_->OpenFile(path, error) && Start(error);
}

bool SoundDecoder::OpenMemory(const uint8_t* data, size_t size, std::string* error) {
    state_ = std::make_unique<State>();
    return state_->OpenMemory(data, size, error) && Start(error);
}

// Sets up the sound stream's decoder and the resampler behind it. Whatever the stream holds, Next
// then delivers interleaved stereo floats at kSoundRate.
bool SoundDecoder::Start(std::string* error) {
    State& s = *state_;
    if (!s.FindStreams(error)) return false;
    const AVCodec* decoder = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (s.stream < 0 || decoder == nullptr) {
        *error = "no sound stream this game plays";
        return false;
    }
    const AVCodecParameters* parameters = s.format->streams[s.stream]->codecpar;
    if (parameters->codec_id != AV_CODEC_ID_WMAV1 && parameters->codec_id != AV_CODEC_ID_WMAV2) {
        *error = std::string("sound codec ") + avcodec_get_name(parameters->codec_id) +
                 " is not one this game plays";
        return false;
    }
    // Checked before the codec and resampler are built from these values.
    if (parameters->sample_rate < kMinSoundRate || parameters->sample_rate > kMaxSoundRate ||
        parameters->ch_layout.nb_channels < 1 ||
        parameters->ch_layout.nb_channels > kMaxSoundChannels) {
        *error = "sound of " + std::to_string(parameters->sample_rate) + " Hz and " +
                 std::to_string(parameters->ch_layout.nb_channels) + " channels is refused";
        return false;
    }
    s.codec = avcodec_alloc_context3(decoder);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, parameters) < 0) {
        *error = "out of memory";
        return false;
    }
    s.codec->thread_count = 1;
    const int opened = avcodec_open2(s.codec, decoder, nullptr);
    if (opened < 0) {
        *error = "the sound decoder refuses the stream (" + ErrorText(opened) + ")";
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Mixes any accepted channel count to two, interleaves planar samples and adapts the rate. It
    // reads the codec's sample format, which is certain only once the codec is open.
    if (swr_alloc_set_opts2(&s.resample, &stereo, AV_SAMPLE_FMT_FLT, kSoundRate,
                            &s.codec->ch_layout, s.codec->sample_fmt, s.codec->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(s.resample) < 0) {
        *error = "the sound cannot be converted";
        return false;
    }
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.packet == nullptr || s.frame == nullptr) {
        *error = "out of memory";
        return false;
    }
    return true;
}

// Appends to *out and never clears it, so the caller decides how much to gather. Returns 1 for a
// frame taken, 0 at the end and -1 on failure. A 1 may come with nothing added, when Place dropped
// the whole frame as already played, so callers should go by the result and not by the vector's
// size.
int SoundDecoder::Next(std::vector<float>* out, std::string* error) {
    if (state_ == nullptr || state_->codec == nullptr) {
        *error = "not open";
        return -1;
    }
    State& s = *state_;
    int packets = 0;
    int failures = 0;
    while (packets < kMaxPacketsWithoutPicture && failures < kMaxFailuresInARow) {
        const int received = avcodec_receive_frame(s.codec, s.frame);
        if (received == 0) {
            AVFrame* f = s.frame;
            // The decoder's layout is fixed at open: a frame that claims another is skipped.
            const bool usable = f->nb_samples > 0 && f->nb_samples <= kMaxSoundFrameSamples &&
                                f->format == s.codec->sample_fmt &&
                                f->sample_rate == s.codec->sample_rate &&
                                f->ch_layout.nb_channels == s.codec->ch_layout.nb_channels;
            // Convert appends, so the last frame's sound has to go first.
            s.converted.clear();
            const bool converted =
                usable && s.Convert(const_cast<const uint8_t**>(f->extended_data), f->nb_samples,
                                    &s.converted);
            // Both values are read before av_frame_unref, which resets the frame.
            const int64_t time = f->best_effort_timestamp;
            const int samples = f->nb_samples;
            av_frame_unref(f);
            if (!converted) {
                ++failures;
                continue;
            }
            s.Place(time, samples, s.codec->sample_rate, out);
            return 1;
        }
        if (received == AVERROR_EOF) {
            // The decoder is empty but the resampler may hold a last few samples. They are taken
            // once and returned as a frame of their own; the call after that returns 0.
            if (!s.flushed) {
                s.flushed = true;
                const size_t before = out->size();
                if (s.Convert(nullptr, 0, out) && out->size() > before) return 1;
            }
            return 0;
        }
        if (received != AVERROR(EAGAIN)) {
            ++failures;
            continue;
        }
        if (s.draining) return 0;
        const int read = av_read_frame(s.format, s.packet);
        if (read < 0) {
            // As with pictures, a read error counts as the end, and what the decoder still holds
            // is played.
            s.draining = true;
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        ++packets;
        if (s.packet->stream_index == s.stream && avcodec_send_packet(s.codec, s.packet) < 0)
            ++failures;
        av_packet_unref(s.packet);
    }
    *error = failures >= kMaxFailuresInARow ? "the sound cannot be decoded"
                                            : "no sound in the stream";
    return -1;
}

// Lands on a packet at or before `time`, like the movie decoder's, but the caller need not skip
// sound itself: Place trims it.
bool SoundDecoder::Seek(int64_t time) {
    if (state_ == nullptr || state_->codec == nullptr) return false;
    State& s = *state_;
    const AVStream* stream = s.format->streams[s.stream];
    int64_t target = av_rescale_q(std::max<int64_t>(time, 0),
                                  AVRational{1, static_cast<int>(kUnitsPerSecond)}, stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE) target += stream->start_time;
    const int sought = av_seek_frame(s.format, s.stream, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(s.codec);
    // What the resampler still holds belongs to the old position.
    swr_close(s.resample);
    // Opens the resampler again with the settings it already has, now with nothing held back.
    swr_init(s.resample);
    s.draining = false;
    // Without this, a sound played to its end once would lose the resampler's tail the next time.
    s.flushed = false;
    // Sets the timeline to the wanted time, not to where the seek landed. After a seek to 2 s, a
    // frame that belongs at 1.9 s starts behind this mark, and Place drops its first tenth of a
    // second.
    s.produced = av_rescale(std::max<int64_t>(time, 0), kSoundRate, kUnitsPerSecond);
    return sought >= 0;
}

// ---- Writer ----

struct MovieWriter::State {
    MovieWriterSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    // Both streams belong to `format` and go with it, which is why the destructor does not free
    // them.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    // This frame and the sound one are filled again for every call instead of being allocated each
    // time.
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    // Also the time stamp of the next picture, as the video time base is one picture long.
    int64_t pictures = 0;
    // Sound frames sent to the encoder so far, the padding included; the next one's time stamp.
    int64_t samples = 0;
    std::vector<float> pending;  // interleaved stereo, less than one sound frame
    bool headerWritten = false;

    // Also runs for a writer dropped without Finish: the file is closed, but it gets no trailer.
    ~State() {
        av_packet_free(&packet);
        av_frame_free(&picture);
        av_frame_free(&sound);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr) {
            // The file has to be closed while the context that holds its handle still exists.
            if (format->pb != nullptr) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends one frame, or null to end the stream, and writes every packet the encoder has ready.
    // One frame may yield no packet or several, so the loop runs until the encoder has no more.
    bool Drain(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string* error) {
        int sent = avcodec_send_frame(codec, frame);
        if (sent < 0) {
            *error = "encoding failed (" + ErrorText(sent) + ")";
            return false;
        }
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            // The first code means it wants another frame, the second that a flushed encoder is
            // empty; both are success.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) {
                *error = "encoding failed (" + ErrorText(got) + ")";
                return false;
            }
            // A picture lasts one frame: the file's play time then ends with the last one.
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration <= 0) packet->duration = 1;
            // Writing the header may change the stream's time base, so it is read here each time.
            // In a stream of milliseconds, picture 30 of a 30 per second movie becomes 1000.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Puts the packets of both streams in time order, holding them back as needed, and
            // takes over the packet's reference; so there is no unref here.
            const int written = av_interleaved_write_frame(format, packet);
            if (written < 0) {
                *error = "writing failed (" + ErrorText(written) + ")";
                return false;
            }
        }
    }
};

MovieWriter::MovieWriter() = default;
MovieWriter::~MovieWriter() = default;

// Adds the wanted streams, opens their encoders, then creates the file and writes the header. The
// order matters: the header describes the streams, so none can be added after it.
bool MovieWriter::Open(const std::string& path, const MovieWriterSettings& settings,
                       std::string* error) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.settings = settings;
    if (avformat_alloc_output_context2(&s.format, av_guess_format("asf", nullptr, nullptr), nullptr,
                                       path.c_str()) < 0 || s.format == nullptr) {
        *error = "no ASF muxer";
        return false;
    }
    s.packet = av_packet_alloc();
    // A width of 0 gives a file with sound only, and a sample rate of 0 one with pictures only.
    if (settings.width > 0) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
        if (codec == nullptr) {
            *error = "no WMV2 encoder";
            return false;
        }
        s.videoStream = avformat_new_stream(s.format, nullptr);
        s.video = avcodec_alloc_context3(codec);
        s.video->width = settings.width;
        s.video->height = settings.height;
        // One tick is one picture, so a plain counter serves as the time stamp.
        s.video->time_base = AVRational{1, settings.framesPerSecond};
        s.video->framerate = AVRational{settings.framesPerSecond, 1};
        s.video->pix_fmt = AV_PIX_FMT_YUV420P;
        s.video->bit_rate = settings.videoBitRate;
        // At most a second between key pictures, which bounds how far a reader has to decode after
        // a seek.
        s.video->gop_size = settings.framesPerSecond;
        s.video->thread_count = 1;
        // Such a container keeps the codec's setup data in its own header; the encoder must know
        // before it is opened.
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(s.video, codec, nullptr);
        if (opened < 0) {
            *error = "WMV2 encoder refuses the settings (" + ErrorText(opened) + ")";
            return false;
        }
        // Copied after the open, because the encoder creates its setup data there.
        avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
        s.videoStream->time_base = s.video->time_base;
        s.picture = av_frame_alloc();
        s.picture->format = AV_PIX_FMT_YUV420P;
        s.picture->width = settings.width;
        s.picture->height = settings.height;
        // Allocates from the format and size set just above, with padding for rows as FFmpeg sees
        // fit.
        av_frame_get_buffer(s.picture, 0);
    }
    if (settings.sampleRate > 0) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
        if (codec == nullptr) {
            *error = "no WMA2 encoder";
            return false;
        }
        s.audioStream = avformat_new_stream(s.format, nullptr);
        s.audio = avcodec_alloc_context3(codec);
        s.audio->sample_rate = settings.sampleRate;
        // Planar: left and right lie in separate buffers, so WriteSound has to split its
        // interleaved input.
        s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&s.audio->ch_layout, 2);
        s.audio->bit_rate = settings.audioBitRate;
        // One tick is one sample, matching the counter in State.
        s.audio->time_base = AVRational{1, settings.sampleRate};
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(s.audio, codec, nullptr);
        if (opened < 0) {
            *error = "WMA2 encoder refuses the settings (" + ErrorText(opened) + ")";
            return false;
        }
        avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
        s.audioStream->time_base = s.audio->time_base;
        s.sound = av_frame_alloc();
        s.sound->format = AV_SAMPLE_FMT_FLTP;
        // The encoder takes frames of exactly this length and decides it during the open.
        s.sound->nb_samples = s.audio->frame_size;
        s.sound->sample_rate = settings.sampleRate;
        av_channel_layout_copy(&s.sound->ch_layout, &s.audio->ch_layout);
        av_frame_get_buffer(s.sound, 0);
    }
    // Opened last, so settings an encoder refuses leave a file already at `path` untouched.
    const int io = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (io < 0) {
        *error = "cannot write " + path + " (" + ErrorText(io) + ")";
        return false;
    }
    const int header = avformat_write_header(s.format, nullptr);
    if (header < 0) {
        *error = "cannot write the header (" + ErrorText(header) + ")";
        return false;
    }
    s.headerWritten = true;
    return true;
}

// Takes tightly packed planes in the order Y, U, V, the chroma ones half as wide and high, and
// copies them. It may be called only between a successful Open and Finish.
bool MovieWriter::WritePicture(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                               std::string* error) {
    State& s = *state_;
    if (s.video == nullptr) {
        *error = "no video stream";
        return false;
    }
    // The encoder may still refer to the last picture's buffer; in that case this gives the frame
    // a new one, so that picture is not overwritten.
    av_frame_make_writable(s.picture);
    const int w = s.settings.width;
    const int h = s.settings.height;
    const uint8_t* sources[3] = {y, u, v};
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane == 0 ? w : w / 2;
        const int ph = plane == 0 ? h : h / 2;
        for (int row = 0; row < ph; ++row)
            std::memcpy(s.picture->data[plane] + static_cast<ptrdiff_t>(row) * s.picture->linesize[plane],
                        sources[plane] + static_cast<ptrdiff_t>(row) * pw, pw);
    }
    s.picture->pts = s.pictures++;
    return s.Drain(s.video, s.videoStream, s.picture, error);
}

// `frames` counts stereo pairs, so `samples` holds twice as many floats. Calls may be of any
// length; what does not fill an encoder frame waits in `pending`.
bool MovieWriter::WriteSound(const float* samples, size_t frames, std::string* error) {
    State& s = *state_;
    if (s.audio == nullptr) {
        *error = "no sound stream";
        return false;
    }
    s.pending.insert(s.pending.end(), samples, samples + frames * 2);
    const size_t chunk = static_cast<size_t>(s.audio->frame_size);
    size_t used = 0;
    // With an encoder frame of 2048, 5000 pairs go out as two frames and 904 pairs stay for the
    // next call.
    while (s.pending.size() - used >= chunk * 2) {
        av_frame_make_writable(s.sound);
        auto* left = reinterpret_cast<float*>(s.sound->data[0]);
        auto* right = reinterpret_cast<float*>(s.sound->data[1]);
        for (size_t i = 0; i < chunk; ++i) {
            left[i] = s.pending[used + 2 * i];
            right[i] = s.pending[used + 2 * i + 1];
        }
        used += chunk * 2;
        s.sound->pts = s.samples;
        s.samples += static_cast<int64_t>(chunk);
        if (!s.Drain(s.audio, s.audioStream, s.sound, error)) return false;
    }
    // Removed once after the loop, which spares moving the rest down for each frame.
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<ptrdiff_t>(used));
    return true;
}

// Flushes the encoders, completes the file and closes it. A writer dropped before this leaves an
// incomplete movie.
bool MovieWriter::Finish(std::string* error) {
    if (state_ == nullptr || !state_->headerWritten) {
        *error = "not open";
        return false;
    }
    State& s = *state_;
    if (s.audio != nullptr && !s.pending.empty()) {
        // The last sound frame is padded with silence.
        const size_t chunk = static_cast<size_t>(s.audio->frame_size);
        // Fills up exactly one frame. With 904 pairs pending and a frame of 2048, 4096 - 1808 =
        // 2288 floats are added, which is 1144 pairs, and WriteSound sends the frame at once.
        std::vector<float> silence(chunk * 2 - s.pending.size() % (chunk * 2), 0.0f);
        if (!WriteSound(silence.data(), silence.size() / 2, error)) return false;
    }
    // The null frame brings out what each encoder holds back. It must come after the last sound is
    // sent, as a flushed encoder takes no more frames.
    if (s.video != nullptr && !s.Drain(s.video, s.videoStream, nullptr, error)) return false;
    if (s.audio != nullptr && !s.Drain(s.audio, s.audioStream, nullptr, error)) return false;
    // Also writes the packets still waiting to be interleaved, so it follows both flushes.
    const int trailer = av_write_trailer(s.format);
    if (trailer < 0) {
        *error = "cannot finish the file (" + ErrorText(trailer) + ")";
        return false;
    }
    // Closes the file here and not at the writer's end, so the caller can read it straight away. A
    // second Finish then answers "not open".
    state_.reset();
    return true;
}

}  // namespace Prelk::Media
