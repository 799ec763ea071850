// The backorder service's answers. Input: the operation name on the first line, then the
// answer as it came over the wire.
//
// Besides reading arbitrary answers, every name read (and the input's own lines) goes through
// the writer and back: into a request envelope, and into an answer of the service's shape.

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "jobs/BackorderSoap.h"

namespace {

using fuzz::Check;
constexpr std::string_view kOperation = "getInfoForNames";

bool PlainHasDoctype(std::string_view xml) {
    std::string lower(xml);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower.find("<!doctype") != std::string::npos;
}

// What a text reads back as once written with XmlEscape: the characters XML cannot carry are
// gone, and a text of nothing but blanks, tabs and line feeds is no text at all.
std::string ReadBackAs(std::string_view text) {
    std::string kept;
    bool onlySpace = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
            kept += c;
            // A CR is written as a character reference, so it is never white space.
            onlySpace = onlySpace && (c == ' ' || c == '\t' || c == '\n');
        }
    }
    return onlySpace ? std::string() : kept;
}

std::string Answer(const std::vector<BackorderInfo>& items) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soapenv:Body><ns1:getInfoForNamesResponse xmlns:ns1=\"BackorderInfoService\">"
        "<getInfoForNamesReturn>";
    for (const BackorderInfo& item : items) {
        xml += "<item><domainName>" + XmlEscape(item.domainName) + "</domainName><available>" +
               XmlEscape(item.available) + "</available></item>";
    }
    xml +=
        "</getInfoForNamesReturn></ns1:getInfoForNamesResponse></soapenv:Body>"
        "</soapenv:Envelope>";
    return xml;
}

void CheckAnswerRoundTrip(const std::vector<BackorderInfo>& items) {
    std::vector<BackorderInfo> read;
    Check(ReadBackorderAnswer(kOperation, Answer(items), read) == kBackorderOk);
    Check(read.size() == items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Check(read[i].domainName == ReadBackAs(items[i].domainName));
        Check(read[i].available == ReadBackAs(items[i].available));
    }
}

void CheckEnvelope(const std::vector<std::string>& names, std::string_view login) {
    const std::string xml = BuildBackorderEnvelope(kOperation, names, true, login, login);
    Check(!HasDoctype(xml));
    pugi::xml_document doc;
    Check(static_cast<bool>(
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)));
    const pugi::xml_node call =
        doc.child("soap:Envelope").child("soap:Body").child("snp:getInfoForNames");
    std::size_t i = 0;
    for (const pugi::xml_node item : call.child("names").children("item")) {
        Check(i < names.size() && item.text().get() == ReadBackAs(names[i]));
        ++i;
    }
    Check(i == names.size());
    Check(call.child("whoAmI").child("loginName").text().get() == ReadBackAs(login));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzz::AsText(data, size);
    const std::string_view operation = fuzz::TakeLine(rest);
    const std::string_view xml = rest;

    const bool doctype = HasDoctype(xml);
    Check(doctype == PlainHasDoctype(xml));

    std::vector<BackorderInfo> items{{"stale", "stale"}};
    const int result = ReadBackorderAnswer(operation, xml, items);
    Check(result == kBackorderOk || result == kBackorderFault || result == kBackorderDoctype ||
          result == kBackorderUnreadable);
    Check((result == kBackorderDoctype) == doctype);
    Check(result == kBackorderOk || items.empty());

    std::vector<std::string> names;
    for (const BackorderInfo& item : items) {
        names.push_back(item.domainName);
        names.push_back(item.available);
    }
    names.emplace_back(operation);
    names.emplace_back(xml.substr(0, 256));
    items.push_back({std::string(operation), std::string(xml.substr(0, 256))});
    CheckAnswerRoundTrip(items);
    CheckEnvelope(names, operation);
    return 0;
}
