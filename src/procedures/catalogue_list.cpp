// The families whose procedures this build has: one line a family.
#include "auxiliary/aux_catalogue.h"
#include "detectors/detector_catalogue.h"
#include "inlets/inlet_catalogue.h"
#include "procedures/catalogue.h"

#include <vector>

namespace benchcal {

// Built once, on the first call, as a function-local static. It joins the inlet, detector and
// auxiliary families in that order. The span refers to that static vector, so it stays valid for
// the life of the program.
std::span<const CatalogueEntry> ProcedureCatalogue() {
    static const std::vector<CatalogueEntry> entries = [] {
        std::vector<CatalogueEntry> all;
        for (const auto family : {InletProcedures(), DetectorProcedures(), AuxiliaryProcedures()})
            all.insert(all.end(), family.begin(), family.end());
        return all;
    }();
    return entries;
}

// A linear scan in catalogue order. The first entry whose family and task match and whose serves
// accepts the kind is returned, so the earlier family wins when two entries serve the same kind.
const CatalogueEntry* FindProcedure(ModuleFamily family, ModuleTask task, int kind) {
    for (const CatalogueEntry& entry : ProcedureCatalogue())
        if (entry.family == family && entry.task == task && entry.serves(kind))
            return &entry;
    return nullptr;
}

}  // namespace benchcal
