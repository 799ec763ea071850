/*
 * Builds and reads back the one-line texts of the command queue. The builders in queue_command
 * assemble each text from a letter and a fixed lead-in, with UpdateText and AppendQuoted writing
 * the assignments and the quoted domain. ParseQueueCommand takes a text apart into a QueueCommand:
 * the fact letters F, W and L go to their own parsers, and the update forms go through
 * ReadAssignmentsAndDomain, which checks each name and value with TermLength. FormatQueueCommand
 * turns a parsed command back into its builder's text, and AddedDomain reads the inserted domain
 * straight off an A, G or L text without a full parse.
 */
#include "db/QueueCommand.h"

#include "db/ArchiveFacts.h"
#include "db/DomainFacts.h"
#include "db/DropFacts.h"

namespace {

// The writer and the reader share this text. Its leading space lets a plain find split the
// assignments from the domain, and its opening quote means the domain starts right after it.
constexpr std::string_view kWhereUrl = " WHERE URL='";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII only; a digit may follow the first character of a name but not start one.
bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The length of the name or (optionally negative) integer at the start of `text`; 0 if none.
std::size_t TermLength(std::string_view text) {
    // A name is tried first: "MSN2" gives 4. Otherwise the term is an optional minus and then
    // digits: "-12" gives 3, while a lone "-" or "-x" gives 0, because no digit followed the sign.
    std::size_t at = 0;
    if (!text.empty() && IsNameStart(text[0])) {
        while (at < text.size() && (IsNameStart(text[at]) || IsDigit(text[at]))) {
            ++at;
        }
        return at;
    }
    if (at < text.size() && text[at] == '-') {
        ++at;
    }
    const std::size_t digits = at;
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    return at > digits ? at : 0;
}

// A value: terms joined by "+" or "-", nothing else.
bool IsValue(std::string_view text) {
    // Each term must be followed by a sign or by the end. "MSN+2" reads MSN, "+", 2 and ends.
    // "MSN+" fails because the empty rest holds no term. "5--3" passes, since the second minus is
    // the sign of -3. Blanks inside a value make it fail.
    while (true) {
        const std::size_t length = TermLength(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
        if (text.empty()) {
            return true;
        }
        if (text[0] != '+' && text[0] != '-') {
            return false;
        }
        text.remove_prefix(1);
    }
}

// Unlike a value, a name may not be a number or carry a sign, and it must be a single term from
// end to end.
bool IsName(std::string_view text) {
    return !text.empty() && IsNameStart(text[0]) && TermLength(text) == text.size();
}

// Writes the WHERE clause, doubling each quote so that the reader's loop can undo it: o'x becomes
// 'o''x'.
void AppendQuoted(std::string& out, std::string_view domain) {
    out += kWhereUrl;
    for (const char c : domain) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    out += '\'';
}

// Values are written as they are, joined by commas with no blanks. Nothing checks them here; only
// the parser checks them when the text is read back.
void AppendAssignments(std::string& out, const std::vector<QueueAssignment>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += values[i].column;
        out += '=';
        out += values[i].value;
    }
}

// Only spaces are trimmed. A tab around a name or value stays, and makes IsName or IsValue fail.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// "<assignments> WHERE URL='<domain>'" into the command; false when it is not that.
bool ReadAssignmentsAndDomain(std::string_view text, QueueCommand& command) {
    const std::size_t where = text.find(kWhereUrl);
    if (where == std::string_view::npos) {
        return false;
    }
    std::string_view items = text.substr(0, where);
    if (items.empty()) {
        return false;
    }
    // Each comma-separated item must be name=value: "a=1,,b=2" fails at the empty item, which has
    // no '='.
    while (!items.empty()) {
        const std::size_t comma = items.find(',');
        const std::string_view item = items.substr(0, comma);
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            return false;
        }
        // Blanks around a name or a value, as in "MSN=2, Alexa=3", are not part of it.
        const std::string_view name = TrimBlanks(item.substr(0, equals));
        const std::string_view value = TrimBlanks(item.substr(equals + 1));
        if (!IsName(name) || !IsValue(value)) {
            return false;
        }
        // Values are appended to command.values. A later failing item leaves them there, but every
        // caller then drops the whole command.
        command.values.push_back({std::string(name), std::string(value)});
        if (comma == std::string_view::npos) {
            break;
        }
        items.remove_prefix(comma + 1);
        if (items.empty()) {
            return false;  // a trailing comma
        }
    }
    // The rest is the quoted domain, each inner quote doubled, and nothing after it.
    std::string_view quoted = text.substr(where + kWhereUrl.size());
    if (quoted.empty() || quoted.back() != '\'') {
        return false;
    }
    quoted.remove_suffix(1);
    // Undoes AppendQuoted: a doubled quote yields one quote ("o''x" gives o'x), and a single quote
    // anywhere inside fails. The domain is appended to command.domain, so that field is expected
    // to be empty on entry.
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\'') {
            if (i + 1 >= quoted.size() || quoted[i + 1] != '\'') {
                return false;
            }
            ++i;
        }
        command.domain += quoted[i];
    }
    return true;
}

// Only these two names are accepted. Each is four letters long, which the fixed offsets in the U
// and S cases rely on.
bool ReadTable(std::string_view name, QueueCommand& command) {
    if (name != "Temp" && name != "Main") {
        return false;
    }
    command.table = std::string(name);
    return true;
}

// Letter, lead-in, assignments and clause, with no separator added between them.
// SetCounts("a.com", {MSN=2}) gives "PSET MSN=2 WHERE URL='a.com'"; the lead-in carries its own
// trailing space.
std::string UpdateText(char letter, std::string_view lead, std::string_view domain,
                       const std::vector<QueueAssignment>& values) {
    std::string text(1, letter);
    text += lead;
    AppendAssignments(text, values);
    AppendQuoted(text, domain);
    return text;
}

}  // namespace

namespace queue_command {

std::string Insert(std::string_view domain) {
    std::string text;
    text.reserve(domain.size() + 1);
    text += 'A';
    text += domain;
    return text;
}

// The reader splits at the first comma only. A note may therefore hold commas, but a comma in the
// domain would end the domain early.
std::string InsertWithNote(std::string_view domain, std::string_view note) {
    std::string text = "G";
    text += domain;
    text += ',';
    text += note;
    return text;
}

std::string Delete(std::string_view domain) {
    return "D" + std::string(domain);
}

std::string SetCounts(std::string_view domain, const std::vector<QueueAssignment>& counts) {
    return UpdateText('P', "SET ", domain, counts);
}

std::string SetCountsIn(std::string_view table, std::string_view domain,
                        const std::vector<QueueAssignment>& counts) {
    // There is no blank between the table and SET, as in "UMainSET MSN=2 WHERE ...". The reader
    // takes exactly four letters for the table, so only Temp and Main read back.
    return UpdateText('U', std::string(table) + "SET ", domain, counts);
}

std::string SetRegAvailable(std::string_view domain, int available) {
    std::vector<QueueAssignment> values;
    AddCount(values, "RegAvailable", available);
    return UpdateText('R', "SET ", domain, values);
}

std::string SetRegAvailableIn(std::string_view table, std::string_view domain, int available) {
    // Temp goes to the R form. Any other table name is written as [Main], not as it was given.
    if (table == "Temp") {
        return SetRegAvailable(domain, available);
    }
    std::vector<QueueAssignment> values;
    AddCount(values, "RegAvailable", available);
    return UpdateText('S', "UPDATE [Main] SET ", domain, values);
}

std::string SetBackorderAvailable(std::string_view domain, int available) {
    std::vector<QueueAssignment> values;
    AddCount(values, "SnapNamesReg", available);
    return UpdateText('S', "UPDATE [Temp] SET ", domain, values);
}

// The reader takes this text as a DeleteWhere on Temp, not as the D form.
std::string DeleteBackordered(std::string_view domain) {
    std::string text = "SDELETE FROM [Temp]";
    AppendQuoted(text, domain);
    return text;
}

// The value is written in decimal, so it passes IsValue when read back, negative numbers included.
void AddCount(std::vector<QueueAssignment>& counts, std::string_view column, std::int64_t value) {
    counts.push_back({std::string(column), std::to_string(value)});
}

}  // namespace queue_command

std::optional<QueueCommand> ParseQueueCommand(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // A fresh command has table Temp, which only U and S change, and kind Insert, which only A and
    // G keep.
    QueueCommand command;
    command.letter = text[0];
    std::string_view rest = text.substr(1);
    switch (command.letter) {
        case 'A':
            // An empty domain parses too: "A" alone gives a command whose domain is empty.
            command.domain = std::string(rest);
            return command;
        case 'G': {
            // The split is at the first comma: "Gx.com,a,b" gives domain x.com and note "a,b". A
            // text with no comma gives no command.
            const std::size_t comma = rest.find(',');
            if (comma == std::string_view::npos) {
                return std::nullopt;
            }
            command.domain = std::string(rest.substr(0, comma));
            command.note = std::string(rest.substr(comma + 1));
            return command;
        }
        case 'D':
            command.kind = QueueCommand::Kind::Delete;
            command.domain = std::string(rest);
            return command;
        case 'F': {
            const std::optional<RegistryFacts> facts = ParseRegistryFactsCommand(rest);
            if (!facts) {
                return std::nullopt;
            }
            command.kind = QueueCommand::Kind::RegistryFacts;
            command.domain = facts->URL;
            command.fields = {facts->Status, facts->Expires, facts->Created, facts->Registrar,
                              facts->Checked};
            return command;
        }
        case 'W': {
            const std::optional<ArchiveFacts> facts = ParseArchiveFactsCommand(rest);
            if (!facts) {
                return std::nullopt;
            }
            command.kind = QueueCommand::Kind::ArchiveFacts;
            command.domain = facts->URL;
            command.fields = {facts->First,  facts->Last,
                              facts->LastOk, std::to_string(facts->Captures),
                              facts->Years,  facts->Checked};
            return command;
        }
        case 'L': {
            // Unlike F and W, the drop-facts parser gets the whole text, letter included.
            const std::optional<DropFacts> facts = ParseDropFactsCommand(text);
            if (!facts) {
                return std::nullopt;
            }
            command.kind = QueueCommand::Kind::DropFacts;
            command.domain = facts->domain;
            command.fields = {facts->dropDate, facts->leftZone, facts->source};
            return command;
        }
        case 'P':
        case 'R':
            command.kind = QueueCommand::Kind::Update;
            // P and R share one form; only P asks for the total to follow the counts.
            command.recomputeTotal = command.letter == 'P';
            if (!rest.starts_with("SET ") || !ReadAssignmentsAndDomain(rest.substr(4), command)) {
                return std::nullopt;
            }
            return command;
        case 'U':
            command.kind = QueueCommand::Kind::Update;
            command.recomputeTotal = true;
            // Four letters of table, then "SET ", so the head is eight characters long, as in
            // "TempSET ", before the assignments start.
            if (rest.size() < 8 || !ReadTable(rest.substr(0, 4), command) ||
                rest.substr(4, 4) != "SET " || !ReadAssignmentsAndDomain(rest.substr(8), command)) {
                return std::nullopt;
            }
            return command;
        case 'S': {
            constexpr std::string_view kUpdate = "UPDATE [";
            constexpr std::string_view kDelete = "DELETE FROM [";
            const bool update = rest.starts_with(kUpdate);
            if (!update && !rest.starts_with(kDelete)) {
                return std::nullopt;
            }
            rest.remove_prefix(update ? kUpdate.size() : kDelete.size());
            // After "UPDATE [" or "DELETE FROM [" come four letters and the closing bracket, as in
            // "Main]".
            if (rest.size() < 5 || rest[4] != ']' || !ReadTable(rest.substr(0, 4), command)) {
                return std::nullopt;
            }
            rest.remove_prefix(5);
            if (update) {
                command.kind = QueueCommand::Kind::Update;
                if (!rest.starts_with(" SET ") ||
                    !ReadAssignmentsAndDomain(rest.substr(5), command)) {
                    return std::nullopt;
                }
                return command;
            }
            command.kind = QueueCommand::Kind::DeleteWhere;
            // Only the quoted domain follows: read it as an update without values.
            if (!rest.starts_with(kWhereUrl)) {
                return std::nullopt;
            }
            QueueCommand where;
            // A dummy assignment in front lets the update reader apply its quote rules: "x=0 WHERE
            // URL='a.com'" yields a.com. The dummy value stays in the throwaway command.
            if (!ReadAssignmentsAndDomain("x=0" + std::string(rest), where)) {
                return std::nullopt;
            }
            command.domain = std::move(where.domain);
            return command;
        }
        default:
            return std::nullopt;
    }
}

std::string FormatQueueCommand(const QueueCommand& command) {
    switch (command.letter) {
        case 'A':
            // A parsed A never holds a note. A note here therefore comes from a command built by
            // hand, and it is written in the G form.
            return command.note ? queue_command::InsertWithNote(command.domain, *command.note)
                                : queue_command::Insert(command.domain);
        case 'G':
            // A G without a note is written with an empty one, as "Gx.com,".
            return queue_command::InsertWithNote(command.domain, command.note.value_or(""));
        case 'D':
            return queue_command::Delete(command.domain);
        case 'F':
            // Each fact letter needs its exact field count; any other count gives an empty text.
            if (command.fields.size() == 5) {
                return RegistryFactsCommand({command.domain, command.fields[0], command.fields[1],
                                             command.fields[2], command.fields[3],
                                             command.fields[4]});
            }
            return {};
        case 'W':
            if (command.fields.size() == 6) {
                // The fields are joined with tabs and read back through the archive parser to get
                // its facts record. A field that parser rejects gives an empty text.
                const auto facts = ParseArchiveFactsCommand(
                    command.domain + '\t' + command.fields[0] + '\t' + command.fields[1] + '\t' +
                    command.fields[2] + '\t' + command.fields[3] + '\t' + command.fields[4] + '\t' +
                    command.fields[5]);
                return facts ? ArchiveFactsCommand(*facts) : std::string();
            }
            return {};
        case 'L':
            if (command.fields.size() == 3) {
                return DropFactsCommand(
                    {command.domain, command.fields[0], command.fields[1], command.fields[2]});
            }
            return {};
        case 'P':
            return queue_command::SetCounts(command.domain, command.values);
        case 'U':
            return queue_command::SetCountsIn(command.table, command.domain, command.values);
        case 'R':
            // No builder takes assignments for R, so the text is built here with the same lead-in
            // SetRegAvailable uses.
            return UpdateText('R', "SET ", command.domain, command.values);
        case 'S':
            // S picks its form by kind, not by letter, and writes the table as the command stores
            // it.
            if (command.kind == QueueCommand::Kind::DeleteWhere) {
                std::string text = "SDELETE FROM [" + command.table + "]";
                AppendQuoted(text, command.domain);
                return text;
            }
            return UpdateText('S', "UPDATE [" + command.table + "] SET ", command.domain,
                              command.values);
        default:
            return {};
    }
}

std::string_view AddedDomain(std::string_view text) {
    // The size must be above one, so a bare "A" adds nothing. The returned view points into
    // `text`, which must outlive it.
    if (text.size() > 1 && text[0] == 'A') {
        return text.substr(1);
    }
    // Only a text the drop-facts parser accepts counts. The domain runs from after the letter to
    // the first tab: "La.com\t..." gives a.com.
    if (!text.empty() && text[0] == 'L' && ParseDropFactsCommand(text)) {
        return text.substr(1, text.find('\t') - 1);
    }
    if (!text.empty() && text[0] == 'G') {
        const std::size_t comma = text.find(',');
        // Requiring comma > 1 keeps an empty domain, as in "G,note", out.
        if (comma != std::string_view::npos && comma > 1) {
            return text.substr(1, comma - 1);
        }
    }
    return {};
}
