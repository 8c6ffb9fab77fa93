/*
 * Makes small media files for tests: images as encoded bytes in memory, movies on disk. The image
 * makers share one path: gradient builds the picture with libvips, a saver encodes it into a
 * library buffer and take turns that into a string. makeMovie uses FFmpeg instead, encoding a few
 * frames and repeating their packets until the length and size asked for are reached. Library
 * failures become std::runtime_error, through fail for libvips and check for most FFmpeg calls.
 */
#include "platform/testing/media_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}
#include <vips/vips.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zol::testing {
namespace {

void startVips() {
  // If starting throws, the flag stays unset and the next call tries again.
  static std::once_flag started;
  std::call_once(started, [] {
    if (VIPS_INIT("zol-tests") != 0) throw std::runtime_error("libvips did not start");
  });
}

struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, Unref>;

[[noreturn]] void fail(const std::string& what) {
  std::string detail = vips_error_buffer();
  vips_error_clear();
  throw std::runtime_error(what + ": " + detail);
}

// An RGB gradient: red across, green down, blue constant.
ImagePtr gradient(int width, int height) {
  startVips();
  VipsImage* x = nullptr;
  // Each pixel holds its own coordinates: band 0 is x, band 1 is y.
  if (vips_xyz(&x, width, height, nullptr) != 0) fail("xyz");
  ImagePtr xy(x);
  VipsImage* bands[2] = {};
  if (vips_extract_band(xy.get(), &bands[0], 0, nullptr) != 0 || vips_extract_band(xy.get(), &bands[1], 1, nullptr) != 0)
    fail("extract");
  ImagePtr across(bands[0]);
  ImagePtr down(bands[1]);
  VipsImage* red = nullptr;
  VipsImage* green = nullptr;
  // Scales coordinates to the byte range: at width 100, column 20 gets red 20 * 2.55 = 51, and the
  // last column stays just below 255.
  if (vips_linear1(across.get(), &red, 255.0 / std::max(1, width), 0, "uchar", TRUE, nullptr) != 0 ||
      vips_linear1(down.get(), &green, 255.0 / std::max(1, height), 0, "uchar", TRUE, nullptr) != 0)
    fail("linear");
  ImagePtr redBand(red);
  ImagePtr greenBand(green);
  VipsImage* blue = nullptr;
  if (vips_linear1(redBand.get(), &blue, 0, 128, "uchar", TRUE, nullptr) != 0) fail("linear");
  ImagePtr blueBand(blue);
  VipsImage* joined = nullptr;
  VipsImage* parts[3] = {redBand.get(), greenBand.get(), blueBand.get()};
  if (vips_bandjoin(parts, &joined, 3, nullptr) != 0) fail("bandjoin");
  ImagePtr rgb(joined);
  VipsImage* typed = nullptr;
  // Marks the three bands as sRGB colour for the savers. The result holds references to the images
  // it was built from, so the local pointers may go out of scope.
  if (vips_copy(rgb.get(), &typed, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) != 0) fail("copy");
  return ImagePtr(typed);
}

std::string take(void* buffer, std::size_t length) {
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

void check(int status, const char* what) {
  // Only negative numbers are errors; avformat_write_header, for one, can return a positive number
  // on success.
  if (status < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    throw std::runtime_error(std::string(what) + ": " + text);
  }
}

}  // namespace

std::string makeJpeg(int width, int height, int exifOrientation, int quality) {
  ImagePtr image = gradient(width, height);
  // Only the tag changes, not the pixels: a 40 by 30 image with orientation 6 is still stored 40
  // by 30. The value 1 means upright, so no tag is set for it.
  if (exifOrientation != 1) vips_image_set_int(image.get(), VIPS_META_ORIENTATION, exifOrientation);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", quality, nullptr) != 0) fail("jpegsave");
  return take(buffer, length);
}

std::string makePng(int width, int height) {
  ImagePtr image = gradient(width, height);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_pngsave_buffer(image.get(), &buffer, &length, nullptr) != 0) fail("pngsave");
  return take(buffer, length);
}

std::string makeGif(int width, int height) {
  ImagePtr image = gradient(width, height);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_gifsave_buffer(image.get(), &buffer, &length, nullptr) != 0) fail("gifsave");
  return take(buffer, length);
}

std::string makeHeif(int width, int height) {
  ImagePtr image = gradient(width, height);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (vips_heifsave_buffer(image.get(), &buffer, &length, "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC,
                           nullptr) != 0)
    fail("heifsave");
  return take(buffer, length);
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void makeMovie(const std::filesystem::path& file, int width, int height, double seconds, std::size_t minimumBytes) {
  constexpr int kFramesPerSecond = 10;
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* output = nullptr;
  // No format is named, so FFmpeg picks the container from the file name.
  check(avformat_alloc_output_context2(&output, nullptr, nullptr, file.c_str()), "output");
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> outputGuard(output, [](AVFormatContext* c) {
    // Freeing the context does not close the file, so that comes first; pb is still null when a
    // failure came before opening.
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  });
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) throw std::runtime_error("no MPEG-4 encoder");
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> encoderGuard(encoder, [](AVCodecContext* c) {
    avcodec_free_context(&c);
  });
  encoder->width = width;
  encoder->height = height;
  encoder->time_base = AVRational{1, kFramesPerSecond};
  encoder->framerate = AVRational{kFramesPerSecond, 1};
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  // Makes each frame a key frame that decodes by itself; the packets could not be repeated in a
  // loop otherwise.
  encoder->gop_size = 1;
  encoder->flags |= AV_CODEC_FLAG_QSCALE;
  // Lower means finer: a minimum size uses quantiser 1 for large packets, otherwise 10 keeps them
  // small.
  encoder->global_quality = FF_QP2LAMBDA * (minimumBytes > 0 ? 1 : 10);
  // Has to be set before the encoder opens, because opening prepares the headers that are then
  // copied into the stream parameters.
  if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(encoder, codec, nullptr), "encoder");
  AVStream* stream = avformat_new_stream(output, nullptr);
  check(avcodec_parameters_from_context(stream->codecpar, encoder), "parameters");
  stream->time_base = encoder->time_base;
  check(avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE), "open");
  check(avformat_write_header(output, nullptr), "header");

  AVFrame* frame = av_frame_alloc();
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frameGuard(frame, [](AVFrame* f) { av_frame_free(&f); });
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  check(av_frame_get_buffer(frame, 0), "frame");
  AVPacket* packet = av_packet_alloc();
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packetGuard(packet, [](AVPacket* p) { av_packet_free(&p); });

  // A few distinct frames are encoded; longer or larger movies repeat their packets.
  std::vector<std::vector<std::uint8_t>> encoded;
  const int distinct = 5;
  std::uint32_t noise = 12345;
  for (int i = 0; i < distinct; ++i) {
    // The encoder may still hold the previous frame's buffer; this makes a copy in that case, so
    // drawing does not change it.
    check(av_frame_make_writable(frame), "writable");
    for (int plane = 0; plane < 3; ++plane) {
      int rows = plane == 0 ? height : height / 2;
      int columns = plane == 0 ? width : width / 2;
      for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
          noise = noise * 1664525u + 1013904223u;
          // A diagonal ramp that moves by 16 per frame and wraps at 256: x 200, y 100 in frame 4
          // gives 364, stored as 108. With a minimum size, noise replaces it because noise
          // compresses badly.
          std::uint8_t base = static_cast<std::uint8_t>((x + y + i * 16) & 0xFF);
          frame->data[plane][y * frame->linesize[plane] + x] =
              minimumBytes > 0 ? static_cast<std::uint8_t>(noise >> 24) : base;
        }
      }
    }
    frame->pts = i;
    check(avcodec_send_frame(encoder, frame), "send");
    while (avcodec_receive_packet(encoder, packet) == 0) {
      encoded.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  }
  // A null frame ends the input and makes the encoder give out packets it still holds.
  check(avcodec_send_frame(encoder, nullptr), "flush");
  while (avcodec_receive_packet(encoder, packet) == 0) {
    encoded.emplace_back(packet->data, packet->data + packet->size);
    av_packet_unref(packet);
  }
  if (encoded.empty()) throw std::runtime_error("the encoder gave no frames");

  const std::int64_t frames = std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds * kFramesPerSecond));
  std::size_t written = 0;
  // Runs until both limits are met: at 40,000 bytes a packet, 1 second with a 1,000,000 byte
  // minimum takes 25 packets, so the movie lasts 2.5 seconds.
  for (std::int64_t i = 0; i < frames || written < minimumBytes; ++i) {
    const auto& bytes = encoded[static_cast<std::size_t>(i) % encoded.size()];
    // Each round needs a new buffer, because the interleaving writer takes over the packet's data
    // and leaves it blank.
    check(av_new_packet(packet, static_cast<int>(bytes.size())), "packet");
    std::copy(bytes.begin(), bytes.end(), packet->data);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->pts = packet->dts = i;
    packet->duration = 1;
    packet->stream_index = stream->index;
    // Writing the header may change the stream's time base, so the frame numbers are converted to
    // it.
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    written += bytes.size();
    check(av_interleaved_write_frame(output, packet), "write");
  }
  check(av_write_trailer(output), "trailer");
}

}  // namespace zol::testing
