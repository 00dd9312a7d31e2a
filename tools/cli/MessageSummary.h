#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace firepoint::tools {

/// The messages of a long run as a person can read them: of each kind the first few are shown
/// whole, the rest only counted, so that a hundred thousand fires with the same warning make a
/// few lines and a count rather than a flood.
class MessageSummary {
public:
    /// How many messages of a kind are shown whole.
    static constexpr std::size_t kShownPerKind = 3;

    /// Counts a message of `kind`; returns whether it is among the first of its kind, to be
    /// shown whole.
    bool record(const std::string& kind);

    struct Kind {
        std::string kind;
        std::size_t count;
    };
    /// Every kind met, in the order they were first met, with its count.
    std::vector<Kind> kinds() const;
    std::size_t total() const noexcept { return total_; }
    /// Messages counted but not shown.
    std::size_t hidden() const noexcept { return hidden_; }

private:
    std::map<std::string, std::size_t> index_;
    std::vector<Kind> kinds_;
    std::size_t total_ = 0;
    std::size_t hidden_ = 0;
};

/// The kind of `message`: its text up to the first "; " (what follows backs it up), with every
/// number written as "#", every quoted text and every one of `names` (the route's point names,
/// which differ from fire to fire as the loop's entry does) as "...", so that the same warning
/// about different fires is one kind.
std::string messageKind(const std::string& message, const std::vector<std::string>& names);

}  // namespace firepoint::tools
