// The station's log of contacts, kestra.adi in the station folder, in the ADIF 3 text
// form: a header, then one record a contact of fields <NAME:LENGTH>data ended by <EOR>.
#pragma once
#include <ctime>
#include <string>

struct adif_contact {
    std::string call;      // the other station
    std::time_t on, off;   // start and end of the contact, seconds since the epoch
    std::string rst_sent;  // the report the station gave
    std::string rst_rcvd;  // the report the station got
    std::string comment;
};

// The record of one contact, <EOR> and line end included: CW over meteor scatter, times in UTC.
std::string adif_record(const adif_contact& c);
// Adds the contact to the log at `path`, which gets its header when it is new. The log is
// replaced whole, so that a crash or a full disk leaves either the old log or the new one;
// false, with `why` in words, when it could not be written or an existing log not read.
bool adif_append(const char* path, const adif_contact& c, std::string& why);
