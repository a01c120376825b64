/*
 * Builds a simulated bench from a JSON description and advances its modules' physics with the
 * clock. Load parses the whole description and collects every problem into one list instead of
 * stopping at the first. It builds the Bench only when there are none, and each family may then
 * add problems while making its modules. Update steps every module in equal slices up to now;
 * changes to the jig outputs, the source or the addressed module call it first, so each change
 * takes effect from its own moment. The module the jig lines feed follows the one most recently
 * addressed, and the meter readings come from that module's observables.
 */
#include "sim/bench.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace benchcal::sim {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Physics steps; long idle stretches take bigger ones (the settling is exact
// for any step, the leak integration is linear anyway).
constexpr double kStep = 0.1;
// Caps the steps of one Update. Example: a 10 s gap takes 100 steps of 0.1 s, while a 3000 s gap
// would need 30000, so it takes 20000 steps of 0.15 s.
constexpr int kMaxSteps = 20000;
constexpr std::size_t kSerialLength = 12;

// One module as read, kept until the Bench is built. family and kind stay null for an unknown
// kind, and object keeps the raw JSON so the family can read its own settings later.
struct ModuleEntry {
    std::string place;
    std::string position;
    const ModuleFamily* family = nullptr;
    const KindInfo* kind = nullptr;
    std::string serial;
    std::string name;
    std::uint8_t address = 0;
    QJsonObject object;
};

std::string TooLargeText() {
    return "bench description too large: more than " + std::to_string(Bench::kMaxDescriptionBytes) +
           " bytes, refused unread";
}

// Comma-separated lists of every known position name and kind, for the unknown-name errors.
std::string KnownNames() {
    std::string names;
    for (const auto& p : Positions())
        names += (names.empty() ? "" : ", ") + std::string(p.name);
    return names;
}

std::string KnownKinds() {
    std::string names;
    for (const auto* family : Families())
        for (const auto& k : family->kinds)
            names += (names.empty() ? "" : ", ") + std::string(k.kind);
    return names;
}

std::string LineAndColumn(const QByteArray& text, int offset) {
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Starts from the values already in unit, so each absent key keeps them. Serial lengths are
// checked on the raw key read with an empty default, so an absent serial is not checked.
void ReadUnit(const JsonReader& r, UnitAttributes& unit) {
    r.AllowOnly({"instrumentSerial", "cassetteSerial", "manufacturingDate", "barometricPressure",
                 "pressureOffset", "totalRuns", "ovenTemperature", "ovenValue", "ovenBoardValue",
                 "status", "ovenSetpoint"});
    unit.instrumentSerial = r.Text("instrumentSerial", unit.instrumentSerial);
    unit.cassetteSerial = r.Text("cassetteSerial", unit.cassetteSerial);
    unit.manufacturingDate = r.Text("manufacturingDate", unit.manufacturingDate);
    for (const auto* key : {"instrumentSerial", "cassetteSerial"})
        if (r.Text(key, "").size() > kSerialLength)
            r.ErrorAt(key, "longer than 12 characters");
    if (unit.manufacturingDate.size() > 8)
        r.ErrorAt("manufacturingDate", "longer than 8 characters");
    unit.barometricSensor = r.Number("barometricPressure", unit.barometricSensor, 50.0, 150.0);
    unit.pressureOffset = r.Number("pressureOffset", unit.pressureOffset, -10.0, 10.0);
    unit.totalRuns = r.Integer("totalRuns", unit.totalRuns, 0, 2147483647);
    unit.ovenTemperature = r.Number("ovenTemperature", unit.ovenTemperature, -80.0, 500.0);
    unit.ovenValue = r.Number("ovenValue", unit.ovenValue, 0.0, 6553.5);
    unit.ovenBoardValue = r.Number("ovenBoardValue", unit.ovenBoardValue, 0.0, 6553.5);
    unit.status = static_cast<std::uint8_t>(r.Integer("status", unit.status, 0, 255));
    unit.ovenSetpoint = r.Number("ovenSetpoint", unit.ovenSetpoint, -80.0, 500.0);
}

struct RoleName {
    InstrumentRole role;
    const char* key;
};
// The order also decides which of two instruments sharing a link name gets the error: it goes to
// the later one.
constexpr RoleName kRoles[] = {
    {InstrumentRole::PressureMeter, "pressureMeter"},
    {InstrumentRole::FlowMeter, "flowMeter"},
    {InstrumentRole::Source, "source"},
    {InstrumentRole::RelayBox, "relayBox"},
};

// Each role accepts link and silentAfter plus its own keys, and any other key is reported. Every
// field is still read for every role, so a role without a key gets its default. "upper" defaults
// to "pressure", so voltageUpper stays false except for a pressure meter set to "voltage". The
// model is checked only for flow meters.
InstrumentSpec ReadInstrument(const JsonReader& r, InstrumentRole role) {
    std::vector<std::string> keys{"link", "silentAfter"};
    if (role == InstrumentRole::PressureMeter)
        keys.insert(keys.end(), {"noise", "upper", "temperature", "pressureDrift"});
    if (role == InstrumentRole::FlowMeter)
        keys.insert(keys.end(), {"noise", "gain", "model"});
    r.AllowOnly(keys);
    InstrumentSpec spec;
    spec.link = r.Text("link", "");
    if (spec.link.empty())
        r.ErrorAt("link", "is needed: the device name the instrument is reached by");
    spec.silentAfter = r.Integer("silentAfter", -1, -1, 1000000000);
    spec.noise = r.Number("noise", 0.0, 0.0, 100.0);
    spec.gain = r.Number("gain", 1.0, 0.5, 1.5);
    spec.temperature = r.Number("temperature", 23.0, -50.0, 500.0);
    spec.pressureDrift = r.Number("pressureDrift", 0.0, 0.0, 100.0);
    if (role == InstrumentRole::FlowMeter) {
        spec.model = r.Text("model", "ADM2000");
        if (spec.model != "ADM2000" && spec.model != "G6691A")
            r.ErrorAt("model", "unknown flow meter \"" + spec.model + "\" (known: ADM2000, G6691A)");
    }
    const std::string upper = r.Text("upper", "pressure");
    if (upper != "pressure" && upper != "voltage")
        r.ErrorAt("upper", "must be \"pressure\" or \"voltage\"");
    spec.voltageUpper = upper == "voltage";
    return spec;
}

struct BoardReadFaultName {
    BoardReadFault fault;
    const char* name;
};
// The accepted names for boardReadReplies; "sound" means no fault and is the default.
constexpr BoardReadFaultName kBoardReadFaults[] = {
    {BoardReadFault::None, "sound"},
    {BoardReadFault::BadChecksum, "badChecksum"},
    {BoardReadFault::SerialItem, "serialItem"},
    {BoardReadFault::LongLength, "longLength"},
    {BoardReadFault::ShortLength, "shortLength"},
    {BoardReadFault::Garbage, "garbage"},
};

// The known names are gathered during the search, so an unknown name reports all of them. None is
// then returned so reading goes on with the problem recorded.
BoardReadFault ReadBoardReadFault(const JsonReader& faults) {
    const std::string name = faults.Text("boardReadReplies", "sound");
    std::string known;
    for (const auto& f : kBoardReadFaults) {
        if (name == f.name)
            return f.fault;
        known += (known.empty() ? "" : ", ") + std::string(f.name);
    }
    faults.ErrorAt("boardReadReplies", "unknown kind \"" + name + "\" (known: " + known + ")");
    return BoardReadFault::None;
}

// The jig's line set a module can be put on: an aux pressure module takes
// the inlet lines and the pressure meter as an inlet does.
PositionClass JigLinesOf(PositionClass positionClass) {
    return positionClass == PositionClass::AuxPressure ? PositionClass::Inlet : positionClass;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Links are compared by their last path component, so "/dev/x" and "x" count as the same device
// name.
std::string LinkName(const std::string& link) { return QFileInfo(QString::fromStdString(link)).fileName().toStdString(); }

// Positions already given to a module, with the place of the module
// holding each.
using TakenPositions = std::map<std::string, std::string>;

// A detector position takes one loose module of each kind: each kind
// answers at its own address. Every other position takes one module.
std::string Slot(const Position& position, const std::string& kind) {
    const std::string name(position.name);
    return position.positionClass == PositionClass::Detector ? name + " " + kind : name;
}

// What a position named in the description must hold.
struct Holder {
    const char* noun;
    bool (*fits)(const KindInfo& kind);
};
constexpr Holder kAnyModule{"module", [](const KindInfo&) { return true; }};
constexpr Holder kDetector{"detector", [](const KindInfo& k) { return k.positionClass == PositionClass::Detector; }};
constexpr Holder kEcd{"ECD", [](const KindInfo& k) { return k.kind == "ECD"; }};

// Reports each listed position where no module with a known kind that fits sits; a module of
// unknown kind never counts.
void CheckHolders(const JsonReader& reader, const char* key, const std::vector<std::string>& positions,
                  const std::vector<ModuleEntry>& modules, const Holder& holder) {
    for (const auto& p : positions)
        if (std::none_of(modules.begin(), modules.end(),
                         [&](const auto& m) { return m.position == p && m.kind && holder.fits(*m.kind); }))
            reader.ErrorAt(key, std::string("no ") + holder.noun + " sits in \"" + p + "\"");
}

// An absent list gives no valves, and a list that is not a list is one error. Each item reports
// under its own place, such as leakingValves[0]; an item that is not an object is reported and
// skipped. Channel defaults to 1 and flow to 1.5.
std::vector<LeakingValve> ReadLeakingValves(const JsonReader& faults, Problems& problems) {
    std::vector<LeakingValve> valves;
    const QJsonValue list = faults.Object().value("leakingValves");
    if (list.isUndefined())
        return valves;
    if (!list.isArray()) {
        faults.ErrorAt("leakingValves", "must be a list");
        return valves;
    }
    int index = 0;
    for (const auto& item : list.toArray()) {
        const JsonReader r(item.toObject(), faults.PlaceOf("leakingValves") + "[" + std::to_string(index++) + "]",
                           problems);
        if (!item.isObject()) {
            r.Error("must be an object");
            continue;
        }
        r.AllowOnly({"position", "channel", "flow"});
        valves.push_back({r.Text("position", ""), r.Integer("channel", 1, 1, 3), r.Number("flow", 1.5, 0.0, 1000.0)});
    }
    return valves;
}

// Position and kind are checked separately, so both can be reported for one module. A clash names
// the place of the module that took the slot first. The name defaults to the kind's default name
// and is checked only when the kind is known. The address is the kind's base address plus the
// position's side. The family's setting keys are allowed here because the family reads them later,
// in the constructor.
ModuleEntry ReadModuleHead(const JsonReader& r, TakenPositions& taken) {
    ModuleEntry entry;
    entry.place = r.Place();
    entry.object = r.Object();
    entry.position = r.Text("position", "");
    const std::string kind = r.Text("kind", "");
    const Position* position = FindPosition(entry.position);
    const auto [family, info] = FindKind(kind);
    if (!position)
        r.ErrorAt("position", "unknown position \"" + entry.position + "\" (known: " + KnownNames() + ")");
    else if (const auto [holder, fresh] = taken.emplace(Slot(*position, kind), entry.place); !fresh)
        r.ErrorAt("position", "\"" + entry.position + "\" is already taken by " + holder->second);
    if (!family)
        r.ErrorAt("kind", "unknown kind \"" + kind + "\" (known: " + KnownKinds() + ")");
    if (family && position && info->positionClass != position->positionClass)
        r.ErrorAt("kind", kind + " cannot sit in the position \"" + entry.position + "\"");
    entry.family = family;
    entry.kind = info;
    entry.serial = r.Text("serial", "");
    if (entry.serial.size() > kSerialLength)
        r.ErrorAt("serial", "longer than 12 characters");
    entry.name = r.Text("name", info ? std::string(info->defaultName) : "");
    if (info && (entry.name.empty() || entry.name.size() > 32))
        r.ErrorAt("name", "must have 1 to 32 characters");
    if (family && position)
        entry.address = static_cast<std::uint8_t>(info->baseAddress + position->side);
    std::vector<std::string> keys{"position", "kind", "serial", "name"};
    if (family)
        keys.insert(keys.end(), family->settingKeys.begin(), family->settingKeys.end());
    r.AllowOnly(keys);
    return entry;
}

}  // namespace

// Everything Load reads, all checked before the Bench exists; the constructor moves it into the
// Bench's fields.
struct Bench::Description {
    std::string name;
    std::uint32_t seed = 1;
    UnitAttributes unit;
    FaultSpec faults;
    std::map<InstrumentRole, InstrumentSpec> instruments;
    std::string connectedInlet = "auto";
    std::string connectedDetector = "auto";
    double carrierSupply = 700.0;
    std::vector<ModuleEntry> modules;
};

// errors is cleared first, so it is empty on success. Oversized text is refused before parsing,
// and a JSON syntax error stops at once with its line and column. After that, problems from every
// section are collected together.
std::unique_ptr<Bench> Bench::Load(const std::string& jsonText, Clock& clock,
                                   std::vector<std::string>& errors) {
    errors.clear();
    if (jsonText.size() > kMaxDescriptionBytes) {
        errors.push_back(TooLargeText());
        return nullptr;
    }
    const QByteArray bytes = QByteArray::fromStdString(jsonText);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        errors.push_back("bench description, " + LineAndColumn(bytes, parseError.offset) + ": " +
                         parseError.errorString().toStdString());
        return nullptr;
    }
    if (!document.isObject()) {
        errors.push_back("bench description: must be a JSON object");
        return nullptr;
    }
    Problems problems;
    const JsonReader root(document.object(), "", problems);
    root.AllowOnly({"name", "seed", "unit", "jig", "modules", "instruments", "faults"});
    Description d;
    d.name = root.Text("name", "bench");
    d.seed = static_cast<std::uint32_t>(root.Integer("seed", 1, 0, 2147483647));
    ReadUnit(root.Child("unit"), d.unit);

    const JsonReader jigReader = root.Child("jig");
    jigReader.AllowOnly({"connectedInlet", "connectedDetector", "carrierSupply"});
    d.connectedInlet = jigReader.Text("connectedInlet", "auto");
    d.connectedDetector = jigReader.Text("connectedDetector", "auto");
    d.carrierSupply = jigReader.Number("carrierSupply", 700.0, 0.0, 1200.0);

    const JsonReader instruments = root.Child("instruments");
    std::vector<std::string> roleKeys;
    for (const auto& role : kRoles) {
        roleKeys.push_back(role.key);
        if (instruments.Has(role.key))
            d.instruments[role.role] = ReadInstrument(instruments.Child(role.key), role.role);
    }
    instruments.AllowOnly(roleKeys);
    // Each instrument needs a device name of its own.
    for (const auto& a : kRoles)
        for (const auto& b : kRoles)
            if (&a < &b && d.instruments.count(a.role) && d.instruments.count(b.role) &&
                LinkName(d.instruments[a.role].link) == LinkName(d.instruments[b.role].link))
                instruments.ErrorAt(b.key, std::string("link: the same name as ") + a.key);

    // A value that is not a list is reported, but the loop still runs: toArray of a non-array is
    // empty, so no modules are read.
    const QJsonValue modules = document.object().value("modules");
    if (!modules.isUndefined() && !modules.isArray())
        root.ErrorAt("modules", "must be a list");
    TakenPositions taken;
    int index = 0;
    for (const auto& item : modules.toArray()) {
        const std::string place = "modules[" + std::to_string(index++) + "]";
        if (!item.isObject()) {
            problems.Add(place + ": must be an object");
            continue;
        }
        d.modules.push_back(ReadModuleHead(JsonReader(item.toObject(), place, problems), taken));
    }

    const JsonReader faults = root.Child("faults");
    faults.AllowOnly({"silentPositions", "badChecksumEvery", "wrongGroupEvery", "dropConnectionAfter",
                      "boardReadReplies", "deadElectrometers", "deadEcdCells", "leakingValves"});
    // The fault lists are checked against the modules read above, so the modules section must be
    // read first.
    d.faults.silentPositions = faults.TextList("silentPositions");
    CheckHolders(faults, "silentPositions", d.faults.silentPositions, d.modules, kAnyModule);
    d.faults.deadElectrometers = faults.TextList("deadElectrometers");
    CheckHolders(faults, "deadElectrometers", d.faults.deadElectrometers, d.modules, kDetector);
    d.faults.deadEcdCells = faults.TextList("deadEcdCells");
    CheckHolders(faults, "deadEcdCells", d.faults.deadEcdCells, d.modules, kEcd);
    d.faults.leakingValves = ReadLeakingValves(faults, problems);
    for (const auto& valve : d.faults.leakingValves)
        CheckHolders(faults, "leakingValves", {valve.position}, d.modules, kDetector);
    d.faults.badChecksumEvery = faults.Integer("badChecksumEvery", 0, 0, 1000000);
    d.faults.wrongGroupEvery = faults.Integer("wrongGroupEvery", 0, 0, 1000000);
    d.faults.dropConnectionAfter = faults.Integer("dropConnectionAfter", 0, 0, 1000000);
    d.faults.boardReadReplies = ReadBoardReadFault(faults);

    // A named inlet must hold a module that uses the inlet lines, aux pressure modules included
    // through JigLinesOf; "auto" skips the check.
    if (d.connectedInlet != "auto" && std::none_of(d.modules.begin(), d.modules.end(), [&](const auto& m) {
            return m.position == d.connectedInlet && m.kind && JigLinesOf(m.kind->positionClass) == PositionClass::Inlet;
        }))
        jigReader.ErrorAt("connectedInlet", "no inlet or aux pressure module sits in \"" + d.connectedInlet + "\"");
    if (d.connectedDetector != "auto")
        CheckHolders(jigReader, "connectedDetector", {d.connectedDetector}, d.modules, kDetector);

    // The Bench is kept only if building its modules added no problem; otherwise every collected
    // line goes to errors.
    if (problems.Empty()) {
        // The families check their own settings while the modules are built.
        std::unique_ptr<Bench> bench(new Bench(clock, std::move(d), problems));
        if (problems.Empty())
            return bench;
    }
    errors = problems.Lines();
    return nullptr;
}

std::unique_ptr<Bench> Bench::LoadFile(const std::string& path, Clock& clock, std::vector<std::string>& errors) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        errors = {path + ": " + file.errorString().toStdString()};
        return nullptr;
    }
    // Read one byte past the limit: a larger file is refused unparsed,
    // whatever its size claims (pipes and devices claim none).
    const QByteArray text = file.read(static_cast<qint64>(kMaxDescriptionBytes) + 1);
    if (static_cast<std::size_t>(text.size()) > kMaxDescriptionBytes) {
        errors = {path + ": " + TooLargeText()};
        return nullptr;
    }
    auto bench = Load(text.toStdString(), clock, errors);
    // Every error, including those from Load, is prefixed with the path.
    for (auto& e : errors)
        e = path + ": " + e;
    return bench;
}

// noise_ is seeded from the description, so the same seed repeats the same noise, and every module
// shares it. Modules are built in description order. The first inlet module becomes lastInlet_
// whether or not it is on the jig lines, and the first detector on the jig lines becomes
// lastDetector_. The jig starts out serving detectors only when the bench has no inlet module.
Bench::Bench(Clock& clock, Description&& d, Problems& problems)
    : clock_(clock),
      lastSecondsOfDay_(clock.SecondsOfDay()),
      name_(std::move(d.name)),
      unit_(d.unit),
      faults_(std::move(d.faults)),
      instruments_(std::move(d.instruments)),
      connectedInlet_(std::move(d.connectedInlet)),
      connectedDetector_(std::move(d.connectedDetector)),
      carrierSupply_(d.carrierSupply),
      noise_(d.seed) {
    for (const auto& entry : d.modules) {
        const ModuleSetup setup{std::string(entry.kind->kind), entry.name, entry.serial, entry.address, &noise_,
                                FaultsAt(entry.position)};
        const JsonReader settings(entry.object, entry.place, problems);
        Placed placed;
        placed.position = entry.position;
        placed.module = entry.family->create(setup, settings);
        placed.jigLines = JigLinesOf(entry.kind->positionClass);
        placed.silent = Contains(faults_.silentPositions, entry.position);
        if (placed.jigLines == PositionClass::Inlet && lastInlet_.empty())
            lastInlet_ = entry.position;
        if (placed.jigLines == PositionClass::Detector && lastDetector_ == 0 && OnJigLines(placed))
            lastDetector_ = entry.address;
        modules_.push_back(std::move(placed));
    }
    if (lastInlet_.empty() && lastDetector_ != 0)
        jigServes_ = PositionClass::Detector;
}

// Several leak entries for the same position and channel add their flows together.
ModuleFaults Bench::FaultsAt(const std::string& position) const {
    ModuleFaults faults;
    faults.deadElectrometer = Contains(faults_.deadElectrometers, position);
    faults.deadCell = Contains(faults_.deadEcdCells, position);
    for (const auto& valve : faults_.leakingValves)
        if (valve.position == position)
            faults.valveLeaks[valve.channel] += valve.flow;
    return faults;
}

// A negative delta means midnight has passed. Example: last 86399.5 and now 0.5 gives 1.0 s. A
// zero delta does nothing. The steps are at most kStep long, so 0.25 s gives 3 steps of about
// 0.0833 s.
void Bench::Update() {
    const double now = clock_.SecondsOfDay();
    double delta = now - lastSecondsOfDay_;
    if (delta < 0)
        delta += kSecondsPerDay;  // past midnight
    lastSecondsOfDay_ = now;
    if (delta <= 0)
        return;
    const int steps = std::clamp(static_cast<int>(std::ceil(delta / kStep)), 1, kMaxSteps);
    for (int i = 0; i < steps; ++i)
        Step(delta / steps);
    elapsed_ += delta;
}

// Every module advances by the same dt, each with its own surroundings taken at that step.
void Bench::Step(double dt) {
    for (auto& placed : modules_)
        placed.module->Advance(dt, SurroundingsOf(placed));
}

// Only the inlet and detector line sets can be connected, and "auto" accepts any position in the
// set.
bool Bench::OnJigLines(const Placed& placed) const {
    switch (placed.jigLines) {
    case PositionClass::Inlet: return connectedInlet_ == "auto" || placed.position == connectedInlet_;
    case PositionClass::Detector: return connectedDetector_ == "auto" || placed.position == connectedDetector_;
    default: return false;
    }
}

// Returns the one module the jig feeds. While serving inlets, that is the named inlet or, on
// "auto", the last addressed inlet; otherwise it is the detector at lastDetector_'s address.
// Returns null with no relay box or no match.
const Bench::Placed* Bench::ConnectedPlaced() const {
    if (!Instrument(InstrumentRole::RelayBox))
        return nullptr;  // no jig: nothing is piped to the meters
    const std::string& wantedInlet = connectedInlet_ == "auto" ? lastInlet_ : connectedInlet_;
    for (const auto& placed : modules_) {
        if (placed.jigLines != jigServes_)
            continue;
        if (jigServes_ == PositionClass::Inlet ? placed.position == wantedInlet
                                                : placed.module->Address() == lastDetector_)
            return &placed;
    }
    return nullptr;
}

// Modules other than the connected one see only the carrier supply. The connected one gets each
// jig output as an input, plus the source current negated and scaled by 1e12 or the voltage scaled
// by 1e3, but only while the source output is on.
Surroundings Bench::SurroundingsOf(const Placed& placed) const {
    Surroundings around;
    around.carrierSupply = carrierSupply_;
    if (&placed != ConnectedPlaced())
        return around;
    around.carrierIn = JigOutput(jig::kCarrierIn);
    around.n2In = JigOutput(jig::kN2In);
    around.splitOut = JigOutput(jig::kSplitOut);
    around.purgeOut = JigOutput(jig::kPurgeOut);
    for (int n = 0; n < static_cast<int>(around.gasIn.size()); ++n)
        around.gasIn[n] = JigOutput(n);
    // The detector's gases pass its outlet valve to the flow meter or the
    // exhaust; with both shut they have nowhere to go.
    around.detectorOut = JigOutput(jig::kSplitOut) && (JigOutput(jig::kFlowMeter) || JigOutput(jig::kExhaust));
    if (source_.output && source_.sourcesCurrent)
        around.inputCurrent = -source_.current * 1e12;
    if (source_.output && !source_.sourcesCurrent)
        around.inputVoltage = source_.voltage * 1e3;
    return around;
}

// A silent module makes its address answer null, as if no module were there. The first module with
// that address decides.
SimModule* Bench::ModuleAt(std::uint8_t address) {
    for (auto& placed : modules_)
        if (placed.module->Address() == address)
            return placed.silent ? nullptr : placed.module.get();
    return nullptr;
}

// Unlike ModuleAt, this ignores the silent fault, so a silent module can still be found by its
// position.
SimModule* Bench::ModuleIn(const std::string& position) {
    for (auto& placed : modules_)
        if (placed.position == position)
            return placed.module.get();
    return nullptr;
}

// Update runs before rerouting so the time up to now counts with the old routing. An inlet takes
// over when it differs from lastInlet_, or when it is already last but the jig was serving a
// detector. lastInlet_ moves even for an inlet off the jig lines, but the jig switches to inlets
// only for one on them. A detector counts only when it is on the jig lines.
void Bench::NoteAddressed(std::uint8_t address) {
    for (const auto& placed : modules_) {
        if (placed.module->Address() != address)
            continue;
        // The lines follow the module being worked on: bring the physics up
        // to now before the routing changes.
        if (placed.jigLines == PositionClass::Inlet &&
            (placed.position != lastInlet_ || (OnJigLines(placed) && jigServes_ != PositionClass::Inlet))) {
            Update();
            lastInlet_ = placed.position;
            if (OnJigLines(placed))
                jigServes_ = PositionClass::Inlet;
        }
        if (placed.jigLines == PositionClass::Detector && OnJigLines(placed) &&
            (address != lastDetector_ || jigServes_ != PositionClass::Detector)) {
            Update();
            lastDetector_ = address;
            jigServes_ = PositionClass::Detector;
        }
    }
}

void Bench::PowerOn() {
    for (auto& placed : modules_)
        placed.module->PowerOn();
}

const InstrumentSpec* Bench::Instrument(InstrumentRole role) const {
    const auto it = instruments_.find(role);
    return it == instruments_.end() ? nullptr : &it->second;
}

// Update runs first so the old outputs apply until now.
void Bench::SetJigOutputs(std::uint8_t outputs) {
    Update();
    jigOutputs_ = outputs;
}

void Bench::SetSource(const SourceDrive& drive) {
    // Update runs first so the old drive applies until now.
    Update();
    source_ = drive;
}

std::optional<Observables> Bench::ConnectedModule() const {
    const Placed* placed = ConnectedPlaced();
    if (!placed)
        return std::nullopt;
    return placed->module->Observe();
}

// Reads 0 with nothing connected or when the connected module reports no pressure.
double Bench::PressureAtMeter() const {
    const auto seen = ConnectedModule();
    return seen && seen->pressure ? *seen->pressure : 0.0;
}

double Bench::FlowAtMeter() const {
    const auto seen = ConnectedModule();
    // With the exhaust open the gas takes the easy way out.
    if (!seen || !JigOutput(jig::kFlowMeter) || JigOutput(jig::kExhaust))
        return 0.0;
    // With the split line open, the split outlet and detector outlet flows count, and with the
    // purge line open the purge flow counts; with both open, all three add up.
    return (JigOutput(jig::kSplitOut) ? seen->splitOutletFlow + seen->detectorOutletFlow : 0.0) +
           (JigOutput(jig::kPurgeOut) ? seen->purgeOutletFlow : 0.0);
}

// Needs a relay box. After that, the first module in description order that reports a voltage
// gives the reading, connected or not.
double Bench::VoltageAtMeter() const {
    if (!Instrument(InstrumentRole::RelayBox))
        return 0.0;
    for (const auto& placed : modules_)
        if (const auto volts = placed.module->Observe().voltage)
            return *volts;
    return 0.0;
}

std::optional<double> Bench::LinerTemperature() const {
    const auto seen = ConnectedModule();
    return seen ? seen->heaterTemperature : std::nullopt;
}

// Falls back to the module in the position named "oven" when nothing is connected or the connected
// module reports no heater temperature.
std::optional<double> Bench::ProbeTemperature() const {
    if (const auto liner = LinerTemperature())
        return liner;
    for (const auto& placed : modules_)
        if (placed.position == "oven")
            return placed.module->Observe().heaterTemperature;
    return std::nullopt;
}

Bench::~Bench() = default;

}  // namespace benchcal::sim
