extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/video.h"

namespace zol::video {
namespace {

// A negative code is an FFmpeg status: its text is appended to `what` and the number is kept as
// the error's code. With the default 0 there is no FFmpeg text to add, and the error carries code
// 1.
Unexpected<Error> videoError(std::string what, int code = 0) {
  if (code < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    what += std::string(": ") + text;
  }
  return unexpected(Error::make("video", code < 0 ? code : 1, std::move(what)));
}

struct InputCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct OutputCloser {
  void operator()(AVFormatContext* context) const {
    // Freeing an output context does not close its file, so pb has to be closed first. After a
    // completed export pb is already null, because avio_closep clears it, and this step is
    // skipped.
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

Expected<Input> openInput(const std::filesystem::path& file) {
  // Failures come back to the caller as errors; FFmpeg's own chatter would only reach stderr.
  static std::once_flag quiet;
  // The log level is a process-wide FFmpeg setting, so it is set once even when several threads
  // open files.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  AVFormatContext* context = nullptr;
  int status = avformat_open_input(&context, file.c_str(), nullptr, nullptr);
  // A failed open leaves no context behind to release, which is why ownership is taken only after
  // this check.
  if (status < 0) return videoError("cannot open " + file.filename().string(), status);
  Input input(context);
  // Some containers do not describe their tracks in the header; this reads ahead into the packets
  // to fill in sizes and codec parameters. From here on, `input` closes the file on an early
  // return.
  status = avformat_find_stream_info(context, nullptr);
  if (status < 0) return videoError("cannot read the tracks of " + file.filename().string(), status);
  return input;
}

// Removes a half-written export unless it was finished.
class PartialFile {
 public:
  explicit PartialFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~PartialFile() {
    if (!kept_) {
      std::error_code ignored;
      // The error_code overload keeps a failed removal from throwing out of the destructor.
      std::filesystem::remove(path_, ignored);
    }
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace

Expected<MovieInfo> readMovieInfo(const std::filesystem::path& file) {
  auto input = openInput(file);
  ZOL_TRY(input);
  AVFormatContext* context = input->get();
  MovieInfo info;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* codec = context->streams[i]->codecpar;
    // Cover art appears as a video stream with the attached-picture flag; skipping it keeps the
    // artwork's size from being reported as the movie's. The first real video track decides.
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO && !(context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      info.width = codec->width;
      info.height = codec->height;
      break;
    }
  }
  if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
    // The container's duration counts in AV_TIME_BASE units, a million to the second: 2500000
    // becomes 2.5.
    info.durationSeconds = static_cast<double>(context->duration) / AV_TIME_BASE;
  } else {
    // Without a container duration the longest track counts. A track duration is in that track's
    // own time base: 90000 at 1/30000 is 3 seconds.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      const AVStream* stream = context->streams[i];
      if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        info.durationSeconds = std::max(info.durationSeconds, stream->duration * av_q2d(stream->time_base));
    }
  }
  return info;
}

// Copies the compressed packets into a new container without decoding them. The muxer requires the
// order kept here: add the tracks, open the file, write the header, the packets, then the trailer.
Expected<void> exportMpeg4Passthrough(const std::filesystem::path& source, const std::filesystem::path& target) {
  auto input = openInput(source);
  ZOL_TRY(input);
  AVFormatContext* in = input->get();

  AVFormatContext* rawOutput = nullptr;
  int status = avformat_alloc_output_context2(&rawOutput, nullptr, "mp4", target.c_str());
  if (status < 0 || !rawOutput) return videoError("cannot make an MPEG-4 file", status);
  Output output(rawOutput);
  AVFormatContext* out = output.get();

  // Tracks MPEG-4 cannot hold (timecode, data) are left out, as the pass-through preset does.
  std::vector<int> outputIndex(in->nb_streams, -1);
  int copied = 0;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVCodecParameters* codec = in->streams[i]->codecpar;
    bool media = codec->codec_type == AVMEDIA_TYPE_VIDEO || codec->codec_type == AVMEDIA_TYPE_AUDIO;
    // The query returns 1 only for a codec the format is known to hold; 0 and the negative
    // "unknown" answer both leave the track out.
    if (!media || avformat_query_codec(out->oformat, codec->codec_id, FF_COMPLIANCE_NORMAL) != 1) continue;
    AVStream* stream = avformat_new_stream(out, nullptr);
    if (!stream) return videoError("cannot add a track", AVERROR(ENOMEM));
    status = avcodec_parameters_copy(stream->codecpar, codec);
    if (status < 0) return videoError("cannot copy a track", status);
    // The tag belongs to the source container and may be invalid in MPEG-4; zero lets the muxer
    // choose its own.
    stream->codecpar->codec_tag = 0;
    stream->time_base = in->streams[i]->time_base;
    av_dict_copy(&stream->metadata, in->streams[i]->metadata, 0);
    // Output tracks are numbered in the order they are created, so the count so far is the new
    // track's index. Video, data, audio gives 0, -1, 1.
    outputIndex[i] = copied++;
  }
  if (copied == 0) return videoError(source.filename().string() + " has no track an MPEG-4 file can hold");

  std::error_code ignored;
  // The checks above come first, so a source without a usable track leaves an existing target
  // untouched.
  std::filesystem::remove(target, ignored);
  PartialFile partial(target);
  status = avio_open(&out->pb, target.c_str(), AVIO_FLAG_WRITE);
  if (status < 0) return videoError("cannot write " + target.filename().string(), status);
  AVDictionary* options = nullptr;
  // Moves the index to the front of the file when the trailer is written, so playback can begin
  // before the whole file has arrived.
  av_dict_set(&options, "movflags", "+faststart", 0);
  status = avformat_write_header(out, &options);
  // avformat_write_header leaves the options it did not use in the dictionary, so it is freed
  // before the status is examined.
  av_dict_free(&options);
  if (status < 0) return videoError("cannot start the MPEG-4 file", status);

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!packet) return videoError("out of memory", AVERROR(ENOMEM));
  while ((status = av_read_frame(in, packet.get())) >= 0) {
    int index = outputIndex[static_cast<std::size_t>(packet->stream_index)];
    if (index < 0) {
      av_packet_unref(packet.get());
      continue;
    }
    AVStream* from = in->streams[packet->stream_index];
    AVStream* to = out->streams[index];
    // Writing the header may have changed the output time base, so it is read here rather than
    // assumed equal to the source's. A timestamp of 3000 at 1/30000 becomes 1600 at 1/16000.
    av_packet_rescale_ts(packet.get(), from->time_base, to->time_base);
    packet->stream_index = index;
    // The byte position referred to the source file; -1 means unknown.
    packet->pos = -1;
    // This call takes over the packet's data and leaves the packet blank even on failure, so it
    // needs no unref before the next read, unlike a skipped packet.
    status = av_interleaved_write_frame(out, packet.get());
    if (status < 0) return videoError("cannot write the MPEG-4 file", status);
  }
  // The loop ends on any negative status, and only end of file means that the source was read
  // completely.
  if (status != AVERROR_EOF) return videoError("cannot read " + source.filename().string(), status);
  status = av_write_trailer(out);
  if (status < 0) return videoError("cannot finish the MPEG-4 file", status);
  // Closing flushes buffered bytes and can still fail, for example on a full disk. It is done here
  // because OutputCloser discards the result; only after it succeeds is the file kept.
  status = avio_closep(&out->pb);
  if (status < 0) return videoError("cannot finish the MPEG-4 file", status);
  partial.keep();
  return {};
}

}  // namespace zol::video
