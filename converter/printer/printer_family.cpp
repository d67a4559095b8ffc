/*
 * Holds one constant row per printer family and finds a row by printer model, so that job code
 * reaches a family's header, trailer and palette functions through pointers instead of branching
 * on the model. A model without a row gives nullptr, which the job and row code test before they
 * use it.
 */
#include "converter/printer/printer_family.h"

#include "converter/printer/novajet_framing.h"

namespace printer {
namespace {

using halftone::kBlack, halftone::kCyan, halftone::kMagenta, halftone::kYellow;

constexpr PrinterFamily kFamilies[] = {
    {helpers::kHpDesignJet650C,
     "HP Design Jet",
     beginHpJob,
     endHpJob,
     kHpHeaderBlankRows,
     {kCyan, kMagenta, kYellow, kBlack},
     hpPaletteColor,
     true,
     // The printer application's identity.
     "hp_designjet_650c",
     "HP DesignJet 650C",
     "MFG:HP;MDL:DesignJet 650C;CMD:PCL,HPGL2;",
     "DesignJet 650C"},
    {helpers::kEncadNovaJet,
     "Nova Jet",
     beginNovaJetJob,
     endNovaJetJob,
     0,
     {kBlack, kCyan, kMagenta, kYellow},
     nullptr,
     false,
     // The printer application's identity.
     "encad_novajet",
     "Encad NovaJet",
     "MFG:Encad;MDL:NovaJet;CMD:PCL;",
     "NovaJet"},
};

}  // namespace

std::span<const PrinterFamily> printerFamilies() { return kFamilies; }

// The pointer is into static storage, so a caller may keep it, as the row writer does.
const PrinterFamily* printerFamily(helpers::PrinterModel printerModel) {
  for (const auto& family : kFamilies)
    if (family.printerModel == printerModel) return &family;
  return nullptr;
}

}  // namespace printer
