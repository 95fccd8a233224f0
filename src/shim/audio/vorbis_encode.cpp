// The Vorbis encoder over libvorbisenc.
#include "shim/audio/vorbis_encode.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace Prelk::AudioKit {

namespace {

// Turns interleaved float samples into one Ogg Vorbis stream held in memory. EncodeVorbis feeds
// blocks of frames to libvorbis and takes compressed packets back, libogg groups those into pages,
// and Append copies each finished page to the result. The three header packets go in before the
// audio, because a decoder cannot start without them.
constexpr int kStreamSerial = 0x5052454C;
constexpr int kBlockFrames = 1024;

// Copies at once, because the page only points into memory that libogg reuses on later calls for
// the stream.
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& samples, int32_t channels,
                                  int32_t rate, float quality, std::string* error) {
    // The channel test comes first, so a count of 0 never reaches the modulo.
    if (channels < 1 || channels > 2 || rate <= 0 || samples.size() % channels != 0) {
        if (error != nullptr) *error = "bad channel count, rate or sample count";
        return {};
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        if (error != nullptr) *error = "the Vorbis encoder refuses this rate, channels or quality";
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kStreamSerial);

    std::vector<uint8_t> out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Flushing here closes the header pages, so the audio starts on a page of its own as Ogg
    // Vorbis demands.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

    const size_t frames = samples.size() / channels;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        // 2500 frames go in as 1024, 1024 and 452; the next turn gets 0, which tells the encoder
        // that the input has ended.
        const size_t count = std::min<size_t>(kBlockFrames, frames - done);
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            // libvorbis wants one array per channel: in stereo, frame 3 comes from samples[6] and
            // samples[7].
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i)
                for (int32_t c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        // One write may complete no block or several, so this drains them all before more input
        // goes in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page) != 0) ended = true;
                }
            }
        }
        if (count == 0) ended = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

    // The info goes last, since the dsp state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace Prelk::AudioKit
