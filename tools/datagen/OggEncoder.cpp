/*
 * Turns interleaved 16-bit samples into a complete Ogg Vorbis stream in memory. The three header
 * packets go out first, then the samples enter the encoder in chunks of at most 1024 frames, and
 * after each chunk drain moves the finished blocks through packets into pages at the end of one
 * byte vector. The order matters, because the encoder and stream states carry the position from
 * one call to the next.
 */
#include "tools/datagen/OggEncoder.h"

#include <vorbis/vorbisenc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace datagen {

namespace {

void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Moves every finished block through analysis into pages.
void drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::vector<uint8_t>& out) {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        // No packet is taken here: the block goes through the bitrate manager, which hands the
        // packets out below.
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            ogg_page page;
            // Gives a page only once enough data has gathered; the remainder waits in stream for a
            // later call or the final flush.
            while (ogg_stream_pageout(&stream, &page) != 0) {
                appendPage(out, page);
            }
        }
    }
}

} // namespace

std::vector<uint8_t> encodeOggVorbis(const std::vector<int16_t>& samples, int channels, long rate,
                                     float quality) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
#if defined(__SANITIZE_ADDRESS__)
    // The encoder's setup for more than two channels loses one block of its own; not ours to report.
    __lsan_disable();
#endif
    const int setup = vorbis_encode_init_vbr(&info, channels, rate, quality);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (setup != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 12345);

    ogg_packet header;
    ogg_packet commentHeader;
    ogg_packet codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing, unlike pageout, forces out part-filled pages, so the audio starts on a fresh page
    // as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(out, page);
    }

    // The division drops an incomplete last frame: 7 stereo samples give 3 frames.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t chunk = 1024;
    for (size_t start = 0; start < frames; start += chunk) {
        const size_t count = frames - start < chunk ? frames - start : chunk;
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (size_t i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Splits the interleaved samples into one plane per channel, scaled to -1.0 up to
                // just under 1.0. In stereo, frame 2 of channel 1 is sample 5.
                buffer[c][i] =
                    samples[(start + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        drain(dsp, block, stream, out);
    }
    // A count of zero marks the end of input, which lets the encoder release its last blocks and
    // flag the final packet.
    vorbis_analysis_wrote(&dsp, 0);
    drain(dsp, block, stream, out);
    while (ogg_stream_flush(&stream, &page) != 0) {
        appendPage(out, page);
    }

    // The info goes last because the dsp state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace datagen
