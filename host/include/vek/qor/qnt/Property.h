#pragma once

#include <cpl_port.h>
#include <cpl_string.h>
#include <ogr_core.h>

#include <ctime>
#include <string>
#include <variant>
#include <vector>

#include "vek/qor/Export.h"

namespace vek::qor::qnt {

/// A typed value: nothing, a number, a boolean, a text, a date-time or a list.
///
/// Getters convert between kinds where the meaning is plain: number to number (an integer
/// only from a whole number in range), boolean to and from 0/1, a text that is wholly a
/// number, and "true"/"false"/"yes"/"no"/"on"/"off"/"1"/"0" in any letter case as booleans.
/// Any other conversion, and every read of an empty property, throws `std::invalid_argument`
/// naming the value and the kind asked for.
class VEK_QNT_API Property {
public:
    enum class Kind {
        None,
        Integer,
        Integer64,
        Real,
        Boolean,
        String,
        DateTime,
        Bytes,
        Integer16List,
        IntegerList,
        RealList,
        Integer64List,
        StringList,
    };

    Property() noexcept;
    Property(int value);
    Property(GIntBig value);
    Property(double value);
    Property(bool value);
    Property(const char* value);
    Property(const std::string& value);
    Property(const std::tm& value);
    Property(const std::vector<GByte>& values);
    Property(const std::vector<GInt16>& values);
    Property(const std::vector<GInt32>& values);
    Property(const std::vector<double>& values);
    Property(const std::vector<GIntBig>& values);
    Property(const CPLStringList& values);

    Property(const Property& other);
    Property(Property&& other) noexcept;
    Property& operator=(const Property& other);
    Property& operator=(Property&& other) noexcept;
    ~Property();

    Property& operator=(int value);
    Property& operator=(GIntBig value);
    Property& operator=(double value);
    Property& operator=(bool value);
    Property& operator=(const char* value);
    Property& operator=(const std::string& value);
    Property& operator=(const std::tm& value);

    Kind kind() const noexcept;
    bool isEmpty() const noexcept;
    /// The kind's name as messages show it ("double", "string", ...).
    static const char* kindName(Kind kind) noexcept;

    GInt32 getAsGInt32() const;
    GIntBig getAsGInt64() const;
    double getAsDouble() const;
    bool getAsBoolean() const;
    CPLString getAsString() const;
    std::tm getAsDateTime() const;
    std::vector<GByte> getAsGBytes() const;
    std::vector<GInt16> getAsGInt16s() const;
    std::vector<GInt32> getAsGInt32s() const;
    std::vector<double> getAsDoubles() const;
    std::vector<GIntBig> getAsGInt64s() const;
    CPLStringList getAsStrings() const;

    /// The value as an OGR field, valid until this property next changes. An empty property
    /// gives the field's unset markers; a boolean gives the integer 0 or 1.
    const OGRField* rawValueRef() const noexcept;

    /// Numbers (booleans as 0/1) compare by value across kinds; other kinds equal only their
    /// own kind with the same value. Two empty properties are equal; NaN equals nothing.
    bool operator==(const Property& other) const;
    bool operator==(const int& value) const;
    bool operator==(const GIntBig& value) const;
    bool operator==(const double& value) const;

    /// Numbers by value, texts by their bytes, date-times by time, lists of one kind
    /// element by element. Anything else is unordered: false.
    bool operator<(const Property& other) const;
    bool operator<(const int& value) const;
    bool operator<(const GIntBig& value) const;
    bool operator<(const double& value) const;

    VEK_IN_PLACE bool operator!=(const Property& other) const { return !operator==(other); }
    VEK_IN_PLACE bool operator!=(const int& value) const { return !operator==(value); }
    VEK_IN_PLACE bool operator!=(const GIntBig& value) const { return !operator==(value); }
    VEK_IN_PLACE bool operator!=(const double& value) const { return !operator==(value); }

    // Greater holds exactly when neither less-than nor equality does, whatever the reason.
    VEK_IN_PLACE bool operator>(const Property& other) const {
        if (operator<(other)) return false;
        if (operator==(other)) return false;
        return true;
    }
    VEK_IN_PLACE bool operator>(const int& value) const {
        if (operator<(value)) return false;
        if (operator==(value)) return false;
        return true;
    }
    VEK_IN_PLACE bool operator>(const GIntBig& value) const {
        if (operator<(value)) return false;
        if (operator==(value)) return false;
        return true;
    }
    VEK_IN_PLACE bool operator>(const double& value) const {
        if (operator<(value)) return false;
        if (operator==(value)) return false;
        return true;
    }

    VEK_IN_PLACE operator CPLString() const { return getAsString(); }
    VEK_IN_PLACE operator std::tm() const { return getAsDateTime(); }
    VEK_IN_PLACE operator std::vector<GByte>() const { return getAsGBytes(); }
    VEK_IN_PLACE operator std::vector<GInt16>() const { return getAsGInt16s(); }
    VEK_IN_PLACE operator std::vector<GInt32>() const { return getAsGInt32s(); }
    VEK_IN_PLACE operator std::vector<double>() const { return getAsDoubles(); }
    VEK_IN_PLACE operator std::vector<GIntBig>() const { return getAsGInt64s(); }
    VEK_IN_PLACE operator CPLStringList() const { return getAsStrings(); }
    VEK_IN_PLACE operator const OGRField&() const { return *rawValueRef(); }
    VEK_IN_PLACE operator int() const { return getAsGInt32(); }
    VEK_IN_PLACE operator double() const { return getAsDouble(); }
    VEK_IN_PLACE operator GIntBig() const { return getAsGInt64(); }
    VEK_IN_PLACE operator bool() const { return getAsBoolean(); }

private:
    using Value = std::variant<std::monostate, GInt32, GIntBig, double, bool, std::string, std::tm,
                               std::vector<GByte>, std::vector<GInt16>, std::vector<GInt32>,
                               std::vector<double>, std::vector<GIntBig>, std::vector<std::string>>;

    /// Points the OGR view at the current value; run after every change of `value_`.
    void refreshRawView() noexcept;
    [[noreturn]] void failConversion(const char* wanted) const;
    std::string describe() const;

    Value value_;
    OGRField raw_;
    // OGR has no 16-bit list and wants a pointer array for texts: these hold the views.
    std::vector<int> rawIntegers_;
    std::vector<char*> rawStrings_;
};

}  // namespace vek::qor::qnt
