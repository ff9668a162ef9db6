#include "platform/partner.h"

#include <cctype>

namespace {

// One word of a copied fragment. A word at either end of its fragment may be cut short
// by the ping's start or end: "K1DEF" of "OK1DEF" looks like a call of its own.
struct word {
    std::string text;
    bool whole;  // blanks on both sides inside the fragment
};

std::vector<word> words_of(const std::string& fragment) {
    std::vector<word> out;
    size_t i = 0, n = fragment.size();
    while (i < n) {
        if (!std::isalnum((unsigned char)fragment[i]) && fragment[i] != '/') {
            i++;
            continue;
        }
        size_t j = i;
        std::string w;
        for (; j < n && (std::isalnum((unsigned char)fragment[j]) || fragment[j] == '/'); j++)
            w += (char)std::toupper((unsigned char)fragment[j]);
        out.push_back({w, i > 0 && j < n});
        i = j;
    }
    return out;
}

// A report of the meteor-scatter code: burst length 2..5, strength 6..9.
bool is_report(const std::string& s) { return s.size() == 2 && s[0] >= '2' && s[0] <= '5' && s[1] >= '6' && s[1] <= '9'; }

// 3 to 8 letters, digits and "/" (the width of the station's call field), with a digit
// after the first character and a letter at the end.
bool is_call(const std::string& s) {
    if (s.size() < 3 || s.size() > 8 || !std::isalpha((unsigned char)s.back())) return false;
    bool digit = false, letter = false;
    for (size_t i = 0; i < s.size(); i++) {
        if (std::isdigit((unsigned char)s[i])) digit = digit || i > 0;
        if (std::isalpha((unsigned char)s[i])) letter = true;
    }
    return digit && letter;
}

const int CALL_COPIES = 2;  // whole copies of a call before it is taken: one may be misread

bool is_rogers(const std::string& s) { return s.size() >= 2 && s.find_first_not_of('R') == std::string::npos; }

// Words with how often they were copied, in the order first seen: a misread word is
// seldom the most frequent.
void add(word_tally& t, const std::string& w, int times = 1) {
    for (auto& s : t)
        if (s.first == w) {
            s.second += times;
            return;
        }
    t.push_back({w, times});
}

// The most frequent word copied at least `least` times, or "".
std::string most(const word_tally& t, int least = 1) {
    const std::pair<std::string, int>* best = nullptr;
    for (const auto& s : t)
        if (s.second >= least && (!best || s.second > best->second)) best = &s;
    return best ? best->first : "";
}

// What one listen period brought.
struct heard {
    bool cq, own_call, roger, rogers, seventy_three;
    word_tally others, reports;
};

heard read_copy(const partner_state& s, const std::vector<std::string>& copied) {
    heard h = {};
    for (const std::string& fragment : copied) {
        std::vector<word> ws = words_of(fragment);
        for (size_t i = 0; i < ws.size(); i++) {
            const std::string& w = ws[i].text;
            if (w == s.call) {
                h.own_call = true;
            } else if (w == "CQ") {
                h.cq = true;
            } else if (w == "73") {
                h.seventy_three = true;
            } else if (is_rogers(w)) {
                h.rogers = true;
            } else if (w.size() == 3 && w[0] == 'R' && is_report(w.substr(1))) {
                h.roger = true;
                add(h.reports, w.substr(1));
            } else if (is_report(w)) {
                add(h.reports, w);
            } else if (ws[i].whole && is_call(w) && s.call.find(w) == std::string::npos) {
                // A part of the partner's own call is its call with a letter lost.
                add(h.others, w);
            }
        }
    }
    return h;
}

}  // namespace

partner_state partner_begin(const std::string& call, const std::string& report) {
    return {PS_CQ, call, report, "", "", {}, false, false};
}

// The stage follows from what the partner knows, never going back:
//   CQ, CALLS  -> REPORT once both calls are copied, ROGER once the report is too;
//                 CQ -> CALLS when the station's CQ was heard
//   REPORT     -> RRR on "R" with a report (the station has its report), ROGER on a
//                 report alone
//   ROGER      -> END on any roger or "73": the station has the partner's roger
//   RRR        -> END on "RRRR" or "73"
// A roger counts only once the partner has sent its own report.
partner_state partner_step(const partner_state& s, const std::vector<std::string>& copied) {
    heard h = read_copy(s, copied);
    partner_state n = s;
    for (const auto& c : h.others) add(n.calls_seen, c.first, c.second);
    if (n.other.empty()) n.other = most(n.calls_seen, CALL_COPIES);
    n.own_call = n.own_call || h.own_call;
    n.heard_cq = n.heard_cq || (h.cq && !n.other.empty());
    std::string report = most(h.reports);
    if (!report.empty()) n.other_report = report;
    bool calls = n.own_call && !n.other.empty();
    bool has_report = !n.other_report.empty();
    switch (s.stage) {
    case PS_CQ:
    case PS_CALLS:
        if (calls && has_report) n.stage = PS_ROGER;
        else if (calls) n.stage = PS_REPORT;
        else if (n.heard_cq) n.stage = PS_CALLS;
        break;
    case PS_REPORT:
        if (has_report && (h.roger || h.rogers)) n.stage = PS_RRR;
        else if (has_report) n.stage = PS_ROGER;
        break;
    case PS_ROGER:
        if (h.roger || h.rogers || h.seventy_three) n.stage = PS_END;
        break;
    case PS_RRR:
        if (h.rogers || h.seventy_three) n.stage = PS_END;
        break;
    case PS_END: break;
    }
    return n;
}

std::string partner_text(const partner_state& s) {
    const std::string& p = s.call;
    const std::string& k = s.other;
    const std::string r = "R" + s.report;
    switch (s.stage) {
    case PS_CQ: return "CQ " + p + " CQ " + p + " ";
    case PS_CALLS: return k + " " + p + " " + k + " " + p + " ";
    case PS_REPORT: return k + " " + p + " " + s.report + " " + s.report + " " + k + " " + p + " ";
    case PS_ROGER: return r + " " + r + " " + p + " " + r + " " + r + " ";
    case PS_RRR: return "RRRR " + p + " RRRR " + p + " ";
    case PS_END: return "73 " + k + " " + p + " 73 ";
    }
    return "";
}

const char* partner_stage_name(partner_stage stage) {
    static const char* const NAMES[] = {"CQ", "calls", "report", "roger", "rrr", "73"};
    return NAMES[stage];
}
