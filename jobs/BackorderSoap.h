#pragma once
// The messages of the backorder service (SOAP 1.1, RPC style, SOAP encoding, namespace
// "BackorderInfoService"): the request envelope written as text, and the answer read back into
// its BackorderInfo items. Pure functions; the transport is BackorderClient's.

#include <string>
#include <string_view>
#include <vector>

// One answer item: the name the service answered for and its state ("Available" or anything
// else).
struct BackorderInfo {
    std::string domainName;
    std::string available;
};

// Result codes of a call. 0 is success; every other value is a failed call, kept apart only so
// that a failure can be told from another in tests and diagnostics.
enum BackorderResult : int {
    kBackorderOk = 0,
    kBackorderNoConnection = 1,  // no answer: name, connection, time-out, TLS
    kBackorderCertificate = 2,   // the service's certificate did not verify
    kBackorderHttpError = 3,     // an answer with a status other than 2xx (and not a fault)
    kBackorderFault = 4,         // a SOAP fault, or HTTP status 500
    kBackorderTooLarge = 5,      // the answer exceeded the size bound
    kBackorderDoctype = 6,       // the answer carries a document type declaration
    kBackorderUnreadable = 7,    // not XML, or not the expected response
    kBackorderStopped = 8,       // Stop ended the call before or while it ran
    kBackorderInsecure = 9,      // credentials would go out over plain http to another machine
};

// "&", "<", ">", "\"" and "'" as entities, CR as a character reference; the control characters
// that XML 1.0 cannot carry at all are left out.
std::string XmlEscape(std::string_view text);

// The request envelope of getInfoForName (one name, `array` false) or getInfoForNames (`names`
// as a SOAP-encoded string array, `array` true), with the partner credentials in whoAmI.
std::string BuildBackorderEnvelope(std::string_view operation,
                                   const std::vector<std::string>& names, bool array,
                                   std::string_view login, std::string_view password);

// True when the text holds a document type declaration ("<!DOCTYPE" in any case). Such an
// answer is refused before it is parsed.
bool HasDoctype(std::string_view xml);

// Reads the answer of `operation`: the Body's <operation>Response element, its
// <operation>Return array, and of each item its domainName and available. Element names are
// matched by their local names (any namespace prefix); an item or value given as href="#id"
// is taken from the element with that id. Fills `out` (cleared first) and returns kBackorderOk,
// kBackorderFault for a Fault in the Body, kBackorderDoctype or kBackorderUnreadable.
int ReadBackorderAnswer(std::string_view operation, std::string_view xml,
                        std::vector<BackorderInfo>& out);

// The address the requests go to. BackorderUrl is the service's full address and is used as it
// stands; an address that names only the scheme and host (with or without a port and a closing
// "/") gets the service's usual path "/services/BackorderInfoService".
std::string BackorderEndpoint(std::string_view url);
