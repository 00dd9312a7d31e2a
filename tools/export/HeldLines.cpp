/*
 * Spools route lines into a temporary file as raw binary records and plays them back in the order
 * they were held. A record is the number of places, the places, the number of values, then each
 * value as its kind followed by its payload. Nothing in the file marks where a record ends, so
 * `hold` and `release` must agree on every type and its order.
 */
#include "export/HeldLines.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace firepoint::tools {
namespace {

using text::AttributeValue;

[[noreturn]] void failWith(const char* what) {
    throw std::runtime_error(std::string(what) +
                             " the route lines held back for the end of the file: " + std::strerror(errno));
}

// The file is this process's own for as long as the writer lives: values go in as they lie in
// memory.
template <typename Value>
void put(std::FILE* file, const Value& value) {
    if (std::fwrite(&value, sizeof value, 1, file) != 1) failWith("cannot write");
}

void putText(std::FILE* file, const std::string& text) {
    put(file, text.size());
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) failWith("cannot write");
}

template <typename Value>
Value get(std::FILE* file) {
    Value value;
    if (std::fread(&value, sizeof value, 1, file) != 1) failWith("cannot read");
    return value;
}

std::string getText(std::FILE* file) {
    std::string text(get<std::size_t>(file), '\0');
    if (!text.empty() && std::fread(&text[0], 1, text.size(), file) != text.size()) failWith("cannot read");
    return text;
}

}  // namespace

HeldLines::~HeldLines() {
    if (file_ != nullptr) std::fclose(file_);
}

void HeldLines::hold(const Line& line) {
    // The file is made with the first line held, so a run that holds none never creates one.
    if (file_ == nullptr) {
        file_ = std::tmpfile();
        if (file_ == nullptr) failWith("cannot make a file for");
    }
    put(file_, line.places.size());
    for (const GeoPosition& place : line.places) put(file_, place);
    put(file_, line.values.size());
    for (const AttributeValue& value : line.values) {
        put(file_, value.kind);
        switch (value.kind) {
            case AttributeValue::Kind::Null: break;
            case AttributeValue::Kind::Integer: put(file_, value.integer); break;
            case AttributeValue::Kind::Real: put(file_, value.real); break;
            case AttributeValue::Kind::Boolean: put(file_, value.boolean); break;
            case AttributeValue::Kind::String: putText(file_, value.string); break;
        }
    }
    ++count_;
}

void HeldLines::release(const std::function<void(const Line&)>& take) {
    if (count_ == 0) return;
    // A stream opened for update has to be flushed or repositioned between writing and reading;
    // the seek also returns to the first record.
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) failWith("cannot read");
    Line line;
    for (std::size_t i = 0; i < count_; ++i) {
        line.places.resize(get<std::size_t>(file_));
        for (GeoPosition& place : line.places) place = get<GeoPosition>(file_);
        line.values.resize(get<std::size_t>(file_));
        for (AttributeValue& value : line.values) {
            // `line` is reused from record to record, so a value is reset first and keeps no text
            // or number of an earlier line.
            value = AttributeValue();
            value.kind = get<AttributeValue::Kind>(file_);
            switch (value.kind) {
                case AttributeValue::Kind::Null: break;
                // The type named here decides how many bytes are read, so it has to match the
                // member that `hold` wrote.
                case AttributeValue::Kind::Integer: value.integer = get<long long>(file_); break;
                case AttributeValue::Kind::Real: value.real = get<double>(file_); break;
                case AttributeValue::Kind::Boolean: value.boolean = get<bool>(file_); break;
                case AttributeValue::Kind::String: value.string = getText(file_); break;
            }
        }
        take(line);
    }
    // Closing removes the temporary file; with the pointer and count reset, a later `hold` starts
    // a new one.
    std::fclose(file_);
    file_ = nullptr;
    count_ = 0;
}

}  // namespace firepoint::tools
