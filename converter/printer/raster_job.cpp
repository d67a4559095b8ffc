#include "converter/printer/raster_job.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "converter/printer/hp_framing.h"
#include "converter/printer/novajet_framing.h"

namespace printer {

RasterJobPlan planRasterJob(helpers::PrinterModel printerModel, int16_t resolution, int16_t quality, bool duplex,
                            int32_t sourceWidth, int32_t sourceLength, float scaleFactor) {
  RasterJobPlan plan;
  plan.printerModel = printerModel;
  plan.resolution = resolution;
  plan.quality = quality;
  plan.sourceWidth = sourceWidth;
  plan.sourceLength = sourceLength;
  plan.scaleFactor = scaleFactor;
  plan.size = halftone::outputSize(sourceWidth, sourceLength, scaleFactor);
  plan.layout = halftone::layoutAcross(plan.size.planeRowBytes, resolution, duplex);
  return plan;
}

int32_t headerBlankRows(const RasterJobPlan& plan) {
  return plan.printerModel == helpers::kHpDesignJet650C ? kHpHeaderBlankRows : 0;
}

int32_t rowsSent(const RasterJobPlan& plan) {
  const int64_t quality = std::max<int16_t>(plan.quality, 1);
  const int64_t rows = (static_cast<int64_t>(std::max(plan.size.outputLength, int32_t{1})) + quality - 1) / quality;
  return static_cast<int32_t>(std::min<int64_t>(headerBlankRows(plan) + rows * quality, INT32_MAX));
}

namespace {

halftone::FeedShape feedShape(const RasterJobPlan& plan) {
  halftone::FeedShape shape;
  shape.sourceWidth = plan.sourceWidth;
  shape.outputWidth = plan.size.outputWidth;
  shape.scaleFactor = plan.scaleFactor;
  shape.quality = plan.quality;
  shape.outputLength = plan.size.outputLength;
  return shape;
}

}  // namespace

RasterJob::RasterJob(const RasterJobPlan& plan, const halftone::ToneTables& tables, halftone::LineSource& source,
                     OutputChannel& output, bool readAhead)
    : plan_(plan),
      output_(output),
      feed_(source, feedShape(plan), readAhead),
      ditherer_(tables, plan.size.outputWidth),
      currentLine_(plan.size.outputWidth),
      nextLine_(plan.size.outputWidth),
      planes_(plan.size.planeRowBytes),
      rows_(plan.printerModel, plan.quality, plan.layout.acrossCount, plan.layout.gapBytes, plan.size.planeRowBytes) {}

void RasterJob::sendHeader() {
  const int32_t width = plan_.layout.rasterWidth, length = plan_.size.outputLength;
  if (plan_.printerModel == helpers::kHpDesignJet650C) beginHpJob(output_, width, length, plan_.resolution);
  if (plan_.printerModel == helpers::kEncadNovaJet) beginNovaJetJob(output_, width, length, plan_.resolution);
}

bool RasterJob::sendNextRow() {
  if (!feed_.feedNextLine(nextLine_, currentLine_)) return false;
  // The line fed in receives the error shares and becomes the current one
  // by a swap of the two buffers.
  ditherer_.diffuseRow(currentLine_, nextLine_, planes_);
  std::swap(currentLine_, nextLine_);
  rows_.sendRasterRow(planes_, output_);
  return true;
}

void RasterJob::sendTrailer() {
  if (plan_.printerModel == helpers::kHpDesignJet650C) endHpJob(output_);
  if (plan_.printerModel == helpers::kEncadNovaJet) endNovaJetJob(output_);
}

}  // namespace printer
