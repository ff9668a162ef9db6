// The practice partner's side of a meteor-scatter contact: from what it has copied of the
// station's transmissions, what it sends in its next transmit period. A plain state
// machine over one record; no clock, no band, no files.
#pragma once
#include <string>
#include <utility>
#include <vector>

// What the partner sends, in the order a contact runs.
enum partner_stage {
    PS_CQ,      // "CQ P CQ P"
    PS_CALLS,   // both calls: the answer to a CQ it heard
    PS_REPORT,  // both calls and its report
    PS_ROGER,   // "R" and its report
    PS_RRR,     // "RRRR"
    PS_END,     // "73": the contact is complete
};

typedef std::vector<std::pair<std::string, int>> word_tally;  // words and how often copied

struct partner_state {
    partner_stage stage;
    std::string call;          // the partner's own call
    std::string report;        // the report it gives, two digits
    std::string other;         // the station's call as copied, "" until then
    std::string other_report;  // the report copied from the station, "" until then
    word_tally calls_seen;     // whole words shaped like a call, over the contact: the
                               // station's call is the most frequent copied at least twice
    bool heard_cq;             // the station called CQ
    bool own_call;             // the partner's own call was copied from the station
};

partner_state partner_begin(const std::string& call, const std::string& report);
// One listen period: `copied` holds what was read of each ping, in order. What was not
// copied leaves the stage as it was, so that the partner repeats it.
partner_state partner_step(const partner_state& s, const std::vector<std::string>& copied);
// The text the partner keys in its transmit periods, ending in a word gap so that it
// can be keyed in a loop.
std::string partner_text(const partner_state& s);
const char* partner_stage_name(partner_stage stage);
