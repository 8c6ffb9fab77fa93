// What a pick costs: a 12-megapixel JPEG redrawn to fit 1080 pixels and re-encoded,
// and a 50 MB QuickTime movie exported to MPEG-4 with the pass-through preset.

#include <benchmark/benchmark.h>

#include "media/asset_records.h"
#include "platform/testing/media_fixtures.h"
#include "platform/testing/temporary_directory.h"
#include "platform/video.h"

namespace zol {
namespace {

const std::string& twelveMegapixelJpeg() {
  static const std::string bytes = testing::makeJpeg(4000, 3000, 1, 92);
  return bytes;
}

// Decode, redraw at 1080 x 810 and encode at quality 0.8: the image work alone.
void BM_ResizeAndReencode12MegapixelJpeg(benchmark::State& state) {
  const std::string& bytes = twelveMegapixelJpeg();
  for (auto _ : state) {
    auto image = Image::decode(bytes);
    auto drawn = image->redrawn(1080, 810);
    auto encoded = drawn->jpegData(0.8);
    benchmark::DoNotOptimize(encoded->size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ResizeAndReencode12MegapixelJpeg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The whole image record as a library pick makes it, file write included.
void BM_ImageRecord12MegapixelTo1080(benchmark::State& state) {
  const std::string& bytes = twelveMegapixelJpeg();
  TemporaryDirectory directory;
  media::AssetContext context{directory.path(), "UTC", nullptr};
  auto options = media::PickerOptions::fromValue({{"maxWidth", 1080}, {"maxHeight", 1080}, {"quality", 0.8}});
  for (auto _ : state) {
    auto image = Image::decode(bytes);
    Value record = media::buildImageRecord(*image, bytes, std::nullopt, options, media::PickSource::Library, context);
    benchmark::DoNotOptimize(record);
    state.PauseTiming();
    std::filesystem::remove(directory.path() / record["fileName"].get<std::string>());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImageRecord12MegapixelTo1080)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RemuxMov50MegabytesToMp4(benchmark::State& state) {
  TemporaryDirectory directory;
  auto source = directory.path() / "movie.mov";
  testing::makeMovie(source, 1920, 1080, 1, 50u << 20);
  auto target = directory.path() / "movie.mp4";
  for (auto _ : state) {
    auto exported = video::exportMpeg4Passthrough(source, target);
    if (!exported) state.SkipWithError(exported.error().message.c_str());
  }
  auto size = std::filesystem::file_size(source);
  state.counters["source_MB"] = static_cast<double>(size) / (1 << 20);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_RemuxMov50MegabytesToMp4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace zol

BENCHMARK_MAIN();
