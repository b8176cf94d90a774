#pragma once
// Little-endian, packed, field-by-field reading and writing of the program's binary records.

#include "core/numtext.h"

#include <QByteArray>

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tez {

class ByteWriter {
public:
    template <typename T> void put(T v) {
        static_assert(std::is_arithmetic_v<T>);
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        // The host is little-endian (x86-64, ARM64 as Debian runs them); keep the order as is.
        static_assert(std::endian::native == std::endian::little);
        buf_.append(reinterpret_cast<const char*>(b), sizeof(T));
    }
    template <std::size_t N> void put(const FixedText<N>& t) {
        buf_.append(reinterpret_cast<const char*>(t.bytes.data()), qsizetype(N));
    }
    // One field of a record description shared by the writer and the reader (see ByteReader).
    template <typename T> void field(const T& v) { put(v); }
    void putBytes(const QByteArray& b) { buf_.append(b); }
    void putZeros(qsizetype n) { buf_.append(QByteArray(n, '\0')); }
    // Room for `n` bytes in all, so that a large file's bytes are put in one buffer.
    void reserve(qsizetype n) { buf_.reserve(n); }
    const QByteArray& bytes() const { return buf_; }
    qsizetype size() const { return buf_.size(); }

private:
    QByteArray buf_;
};

// Reads fields in order; a read past the end sets failed() and yields zeros.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& b, qsizetype offset = 0) : buf_(b), pos_(offset) {}
    template <typename T> T get() {
        static_assert(std::is_arithmetic_v<T>);
        T v{};
        if (pos_ < 0 || pos_ + qsizetype(sizeof(T)) > buf_.size()) {
            failed_ = true;
            pos_ = buf_.size();
            return v;
        }
        std::memcpy(&v, buf_.constData() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    template <typename T> void get(T& v) { v = get<T>(); }
    // One field of a record description: a record's fields are listed once, in a template over
    // the writer or the reader, so its two directions cannot drift apart.
    template <typename T> void field(T& v) { get(v); }
    template <std::size_t N> void get(FixedText<N>& t) {
        if (pos_ >= 0 && pos_ + qsizetype(N) <= buf_.size()) {
            std::memcpy(t.bytes.data(), buf_.constData() + pos_, N);
            pos_ += qsizetype(N);
            return;
        }
        for (std::size_t i = 0; i < N; ++i) // past the end: what is there, then zeros
            t.bytes[i] = get<std::uint8_t>();
    }
    QByteArray getBytes(qsizetype n) {
        if (n < 0 || pos_ + n > buf_.size()) {
            failed_ = true;
            pos_ = buf_.size();
            return QByteArray();
        }
        QByteArray r = buf_.mid(pos_, n);
        pos_ += n;
        return r;
    }
    void skip(qsizetype n) { (void)getBytes(n); }
    bool failed() const { return failed_; }
    qsizetype pos() const { return pos_; }
    qsizetype remaining() const { return buf_.size() - pos_; }

private:
    const QByteArray& buf_;
    qsizetype pos_;
    bool failed_ = false;
};

// A record's bytes and the record from its bytes, by the one template that lists its fields:
// `fields(io, record)` calls io.field() for each field in file order, io being the writer or
// the reader.
template <class R, class Fields> QByteArray RecordToBytes(const R& r, Fields fields) {
    ByteWriter w;
    fields(w, r);
    return w.bytes();
}
template <class R, class Fields> R RecordFromBytes(ByteReader& in, Fields fields) {
    R r;
    fields(in, r);
    return r;
}

} // namespace tez
