/*
 * Turns an RDAP lookup's HTTP status and body into RdapFacts. A 404 means available. Any other
 * non-200 status, or JSON that is not a domain object, returns with only a reason set. A domain
 * object yields its lifecycle stage from the status array, its expiration and registration days
 * from events, and its registrar from entities. RdapDateToUtcDay brings timestamps to the UTC
 * calendar day with its own day arithmetic. CombineWithDns lets a DNS verdict overrule an RDAP
 * "available".
 */
#include "jobs/RdapAnswer.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

using Json = nlohmann::json;

// "Redemption Period", "redemptionPeriod" and "redemption_period" alike: lower case letters only.
std::string StatusKey(std::string_view status) {
    // Every character other than an ASCII letter is dropped, digits included, and upper-case
    // letters are lowered.
    std::string key;
    for (const char ch : status) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') {
            key += static_cast<char>(c + 32);
        } else if (c >= 'a' && c <= 'z') {
            key += static_cast<char>(c);
        }
    }
    return key;
}

RegistryStatus LifecycleOf(const Json& statuses) {
    bool redemption = false;
    bool pendingDelete = false;
    bool hold = false;
    bool grace = false;
    if (statuses.is_array()) {
        for (const auto& item : statuses) {
            if (!item.is_string()) {
                continue;
            }
            // get_ref is reached only after the is_string check, so any non-string item is
            // skipped.
            const std::string key = StatusKey(item.get_ref<const std::string&>());
            // The flags accumulate over all items, so the order of statuses in the array does not
            // matter.
            redemption = redemption || key == "redemptionperiod";
            pendingDelete = pendingDelete || key == "pendingdelete";
            hold = hold || key == "clienthold" || key == "serverhold";
            grace = grace || key == "autorenewperiod" || key == "renewperiod";
        }
    }
    // The nearer the name is to its deletion, the more its stage says: a name in redemption is
    // usually also pending delete and on hold.
    if (redemption) {
        return RegistryStatus::kRedemption;
    }
    if (pendingDelete) {
        return RegistryStatus::kPendingDelete;
    }
    if (hold) {
        return RegistryStatus::kHold;
    }
    if (grace) {
        return RegistryStatus::kGrace;
    }
    // A domain object with no status array, or none of these stages, counts as registered.
    return RegistryStatus::kRegistered;
}

std::string EventDate(const Json& events, std::string_view action) {
    if (!events.is_array()) {
        return {};
    }
    for (const auto& event : events) {
        if (!event.is_object()) {
            continue;
        }
        // The action is compared exactly, unlike statuses and roles, which go through StatusKey.
        const auto a = event.find("eventAction");
        const auto d = event.find("eventDate");
        if (a != event.end() && a->is_string() && *a == action && d != event.end() &&
            d->is_string()) {
            // The first event with the action decides. If its date does not parse the result is
            // empty, and later events with the same action are not tried.
            return RdapDateToUtcDay(d->get_ref<const std::string&>());
        }
    }
    return {};
}

bool HasRole(const Json& entity, std::string_view role) {
    const auto roles = entity.find("roles");
    if (roles == entity.end() || !roles->is_array()) {
        return false;
    }
    for (const auto& r : *roles) {
        // Roles are normalized by StatusKey, so "Registrar" also matches.
        if (r.is_string() && StatusKey(r.get_ref<const std::string&>()) == role) {
            return true;
        }
    }
    return false;
}

// jCard: ["vcard", [["version", {}, "text", "4.0"], ["fn", {}, "text", "Name"], ...]]
std::string VcardName(const Json& entity) {
    const auto card = entity.find("vcardArray");
    // The card must be an array whose second element is the property list. Each property is [name,
    // parameters, type, value].
    if (card == entity.end() || !card->is_array() || card->size() < 2 || !(*card)[1].is_array()) {
        return {};
    }
    for (const auto& property : (*card)[1]) {
        if (property.is_array() && property.size() >= 4 && property[0].is_string() &&
            property[0] == "fn" && property[3].is_string()) {
            return property[3].get<std::string>();
        }
    }
    return {};
}

std::string RegistrarOf(const Json& entities) {
    if (!entities.is_array()) {
        return {};
    }
    for (const auto& entity : entities) {
        if (!entity.is_object() || !HasRole(entity, "registrar")) {
            continue;
        }
        // The first entity with the registrar role decides. Its "fn" comes first, then its handle.
        // If it has neither, the result is empty even when later entities are registrars.
        std::string name = VcardName(entity);
        if (name.empty()) {
            const auto handle = entity.find("handle");
            if (handle != entity.end() && handle->is_string()) {
                name = handle->get<std::string>();
            }
        }
        return name;
    }
    return {};
}

int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // Returns -1 when the text is too short or any character is not a digit, so a sign is never
    // accepted.
    if (text.size() < at + count) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days since 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
long DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2 ? 1 : 0;
    // The offset for negative years makes the division round down rather than toward zero.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The Gregorian rule applies: every 4th year, but not centuries unless divisible by 400. `m`
    // must be 1 to 12 because it indexes the table.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

}  // namespace

// kUnknown, and any value not listed, gives "unknown".
std::string_view RegistryStatusText(RegistryStatus status) {
    switch (status) {
        case RegistryStatus::kAvailable:
            return "available";
        case RegistryStatus::kRegistered:
            return "registered";
        case RegistryStatus::kHold:
            return "hold";
        case RegistryStatus::kGrace:
            return "grace";
        case RegistryStatus::kRedemption:
            return "redemption";
        case RegistryStatus::kPendingDelete:
            return "pending delete";
        case RegistryStatus::kUnknown:
            break;
    }
    return "unknown";
}

// kUnknown gives -1, kAvailable gives 1, and every other stage gives 0.
int RegAvailableFor(RegistryStatus status) {
    switch (status) {
        case RegistryStatus::kUnknown:
            return -1;
        case RegistryStatus::kAvailable:
            return 1;
        default:
            return 0;
    }
}

std::string RdapDateToUtcDay(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.frac](Z|+hh:mm|-hh:mm)
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    // Short-circuit order matters: the month range is checked before DaysInMonth indexes its
    // table, and the length is checked before text[4] and text[7] are read.
    if (year < 0 || month < 1 || month > 12 || day < 1 || text.size() < 10 || text[4] != '-' ||
        text[7] != '-' || day > DaysInMonth(year, month)) {
        return {};
    }
    long minutes = 0;  // the time of day in UTC, in minutes, before the day is settled
    // A text of exactly 10 characters is a bare date and is kept as it is, without a zone shift.
    if (text.size() > 10) {
        if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') {
            return {};
        }
        const int hour = Digits(text, 11, 2);
        const int minute = Digits(text, 14, 2);
        const int second = Digits(text, 17, 2);
        // A seconds value of 60 is accepted, and the seconds only pass validation and play no part
        // in the result.
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60 ||
            text[13] != ':' || text[16] != ':') {
            return {};
        }
        std::size_t pos = 19;
        // A '.' must be followed by at least one digit. The fraction is skipped and not used.
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            const std::size_t start = pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                ++pos;
            }
            if (pos == start) {
                return {};
            }
        }
        minutes = hour * 60 + minute;
        const std::string_view zone = text.substr(pos);
        // Once a time is present, a zone is required: nothing after the seconds leaves an empty
        // zone, which is rejected.
        if (zone == "Z" || zone == "z") {
            // UTC already
        } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
            const int zh = Digits(zone, 1, 2);
            const int zm = Digits(zone, 4, 2);
            if (zh < 0 || zh > 23 || zm < 0 || zm > 59) {
                return {};
            }
            const int offset = zh * 60 + zm;
            // A '+' offset is subtracted. For example, 01:30 at +02:00 gives 90 - 120 = -30
            // minutes, which falls on the previous day.
            minutes += zone[0] == '+' ? -offset : offset;
        } else {
            return {};
        }
    }
    long days = DaysFromCivil(year, month, day);
    // Offsets are below 24 hours, so the minutes stay within one day on either side, and one step
    // of the day is enough.
    if (minutes < 0) {
        --days;
    } else if (minutes >= 24 * 60) {
        ++days;
    }
    int y = 0;
    int m = 0;
    int d = 0;
    CivilFromDays(days, y, m, d);
    // Years that leave 1 to 9999 after the shift are rejected, so the output always has four
    // digits. For example, year "0000" passes Digits but fails here.
    if (y < 1 || y > 9999) {
        return {};
    }
    char out[11];
    // The 11-byte buffer holds the 10 characters plus the terminating null.
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
    return out;
}

RdapFacts ClassifyRdapAnswer(int httpStatus, std::string_view body) {
    RdapFacts facts;
    // A 404 counts as available without the body being read.
    if (httpStatus == 404) {
        facts.status = RegistryStatus::kAvailable;
        return facts;
    }
    if (httpStatus != 200) {
        facts.reason = "HTTP status " + std::to_string(httpStatus);
        return facts;
    }
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing.
    const Json doc = Json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        facts.reason = "the answer is not RDAP JSON";
        return facts;
    }
    const auto cls = doc.find("objectClassName");
    if (cls == doc.end() || !cls->is_string() || *cls != "domain") {
        facts.reason = doc.contains("errorCode") ? "the answer is an RDAP error"
                                                 : "the answer is not an RDAP domain";
        return facts;
    }
    const auto status = doc.find("status");
    // A missing status array passes a null Json, which LifecycleOf treats as no statuses, giving
    // registered.
    facts.status = LifecycleOf(status != doc.end() ? *status : Json());
    const auto events = doc.find("events");
    if (events != doc.end()) {
        facts.expires = EventDate(*events, "expiration");
        facts.created = EventDate(*events, "registration");
    }
    const auto entities = doc.find("entities");
    if (entities != doc.end()) {
        facts.registrar = RegistrarOf(*entities);
    }
    return facts;
}

RegistryStatus CombineWithDns(RegistryStatus rdap, DnsVerdict dns) {
    if (rdap != RegistryStatus::kAvailable) {
        return rdap;
    }
    // An RDAP "available" stands only when DNS was not asked or found no domain. Any other DNS
    // verdict turns it into unknown.
    return dns == DnsVerdict::kNotAsked || dns == DnsVerdict::kNoDomain ? RegistryStatus::kAvailable
                                                                        : RegistryStatus::kUnknown;
}
