#include "core/datatypes.h"

namespace tez {

namespace {

// A type-23 run has an extent on the graph, but neither the readers nor the download take it.
constexpr DataTypeRow Rows[] = {
    // type, samples, right edge, time zero, wire record, mapped analog, readable
    {8, 2520, 2521, 160, 13, 4, true},  {12, 2520, 2521, 160, 13, 4, true},
    {17, 1724, 1725, 160, 19, 8, true}, {20, 2048, 2049, 160, 16, 6, true},
    {23, 1213, 1214, 80, 0, 0, false},  {25, 1213, 1214, 80, 27, 8, true},
    {32, 1360, 1361, 160, 32, 8, true}, {43, 1360, 1361, 160, 44, 8, true},
};

} // namespace

const DataTypeRow* FindDataType(int dataType) {
    for (const DataTypeRow& r : Rows)
        if (r.type == dataType)
            return &r;
    return nullptr;
}

const DataTypeRow* ReadableDataType(int dataType) {
    const DataTypeRow* r = FindDataType(dataType);
    return r && r->readable ? r : nullptr;
}

} // namespace tez
