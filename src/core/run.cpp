/*
 * Counts a run's samples from its data type's row, or the whole array when no row is found, and
 * reads samples with bounds checks.
 */
#include "core/run.h"

#include "core/datatypes.h"

namespace tez {

int SamplesOfDataType(int dataType) {
    const DataTypeRow* row = ReadableDataType(dataType);
    return row ? row->samples : MaxSamples;
}

int Run::ownSamples() const {
    return SamplesOfDataType(DataType);
}

const RunSample& Run::at(int i) const {
    static const RunSample blank{};
    if (i < 1 || i > MaxSamples)
        return blank;
    return Samples[std::size_t(i)];
}

} // namespace tez
