#pragma once
// The data types a logger can record, one row each: what every reader, writer, drawing and
// download of a run needs to know about its type.

#include "core/records.h"

namespace tez {

struct DataTypeRow {
    int type = 0;
    int samples = 0;        // samples in a run of the type
    int rightEdge = 0;      // right edge of the graph canvas's user scale (samples + 1)
    Integer timeZero = 0;   // time zero of a new run, and of a stored run that holds none
    int recordLength = 0;   // bytes of one sample on the wire; 0: the type cannot be downloaded
    int mappedChannels = 0; // analog channels a download maps through lookup tables
    bool readable = false;  // the run readers accept a file of the type
};

// The row of a data type; nullptr for a type the program knows nothing of.
const DataTypeRow* FindDataType(int dataType);
// The row of a data type the run readers accept; nullptr for any other.
const DataTypeRow* ReadableDataType(int dataType);

} // namespace tez
