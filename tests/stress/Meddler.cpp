/*
 * Plays a host and a user who act at random on a hosted plug-in. Each call of meddle may load,
 * save or read as the host, and with a screen may also post page messages as the user, before it
 * lets the plug-in idle. The choices come from one seeded Chance and draw on pools of states and
 * commands filled in the constructor. Without a screen only the host's part runs.
 */
#include "tests/stress/Meddler.h"

#include "editor/PageMessage.h"
#include "resources/Resources.h"
#include "tests/fuzz/Seeds.h"
#include "tests/support/PageTalk.h"

namespace virela::test {

// The sample's path is built from folder_ and goes into commands_, so the class must declare these
// members in that order.
Meddler::Meddler(std::uint32_t seed, hosting::HostedPlugin& plugin, HeadlessScreen* screen)
    : chance_(seed),
      plugin_(plugin),
      screen_(screen),
      samplePath_(folder_.write("saw.wav", sawWavFile(5000))),
      states_(stateSeeds()),
      commands_{pageMessage("__applyPatch", resources::defaultPatch()), pageMessage("__loadSample", samplePath_)} {
    for (const std::string& json : stateJsonSeeds()) states_.push_back(blobHead(12, kParamCount, {}, json));
    for (const std::string& lines : pageSeeds()) std::ranges::move(pageMessagesOf(lines), back_inserter(commands_));
    // Has to be the last one added, since actAsHost overwrites the back of the pool with newer
    // saves.
    states_.push_back(plugin_.saveState());
    if (screen_) openEditor();
}

void Meddler::meddle(double seconds) {
    if (chance_.oneIn(8)) actAsHost();
    if (screen_) {
        if (chance_.oneIn(2)) actAsUser();
        screen_->advance(seconds);
        screen_->record = {};
    }
    plugin_.idle();
}

// Cases 4 and 5 fall to the default, so a third of the calls read every parameter.
void Meddler::actAsHost() {
    switch (chance_.below(6)) {
        case 0: EXPECT_TRUE(plugin_.loadState(chance_.among(states_))); break;
        case 1: EXPECT_TRUE(plugin_.loadState(randomState())); break;
        case 2: states_.back() = plugin_.saveState(); break;
        case 3: {
            const std::string& state = chance_.among(states_);
            // Cuts off at least the last byte. The result of the load is ignored, as a cut state
            // may be refused; it only has to be survived.
            plugin_.loadState(state.substr(0, chance_.below(state.size())));
            break;
        }
        default:
            for (clap_id id = 0; id < kParamCount; ++id) {
                const double value = plugin_.paramValue(id);
                // Written so that NaN fails as well, since both comparisons are then false.
                EXPECT_TRUE(value >= 0.0 && value <= 1.0) << paramSpecs[id].key << " is " << value;
            }
    }
}

// Needs a screen, which meddle checks. Out of 40 draws, one reopens the editor, 25 send a command,
// two replace a side and twelve turn a knob.
void Meddler::actAsUser() {
    const int kind = chance_.below(40);
    if (kind < 1) return openEditor();
    if (kind < 26) return sendCommand();
    const std::string side = chance_.oneIn(2) ? "A" : "B";
    if (kind < 28) return screen_->post(pageMessage("__snapshot" + side, randomSide()));
    const char* key = chance_.among(paramSpecs).key;
    screen_->post(pageMessage(key, chance_.knob()));
}

void Meddler::openEditor() {
    constexpr platform::NativeWindow kImaginaryWindow = 1;
    plugin_.destroyEditor();
    // Must precede createEditor, so that the screen is waiting for the editor when it appears.
    screen_->takeNextEditor();
    plugin_.createEditor();
    plugin_.showEditor(kImaginaryWindow);
    screen_->post(pageMessage("__ready", 0));
}

void Meddler::sendCommand() {
    const std::string& command = chance_.among(commands_);
    const PageMessage message = readPageMessage(command);
    // Half the numbers are 0, 1 or 2. The rest run from -1 to just under 198 and favour small
    // ones: a fraction of 0.5 gives about 12.1.
    const double number = chance_.oneIn(2) ? chance_.below(3) : std::pow(200.0, chance_.fraction()) - 2.0;
    // A message with text goes out unchanged; any other keeps only its name and gets the new
    // number.
    screen_->post(message.text.empty() ? pageMessage(message.name, number) : command);
}

Values Meddler::randomValues() {
    Values values;
    // One share holds for the whole set: 1 sets every parameter but the legacy ones, 6 about a
    // sixth of them.
    const int share = 1 + chance_.below(6);
    for (const ParamSpec& spec : paramSpecs)
        if (chance_.oneIn(share) && !isLegacyModParam(spec.id)) values[spec.id] = paramToPlain(spec.id, chance_.knob());
    return values;
}

std::string Meddler::randomSide() {
    std::string json = R"({"__seq0_steps":[0.1,0.9],"__seq1_steps":[1,0,0.5])";
    // The steps already stand in the object, so a leading comma is right even for the first value.
    for (const auto& [index, plain] : randomValues())
        json += ',' + jsonText(paramSpecs[index].key) + ':' + formatExact(paramToNormalized(index, plain));
    return json + '}';
}

// actAsHost expects this state to load, so its parts must stay complete and in this order. Either
// side may be missing, each one time in three.
std::string Meddler::randomState() {
    std::string json = R"({"motionCables":1,"samplePath":)" + jsonText(samplePath_);
    json += R"(,"envFeel":)" + std::to_string(1 + chance_.below(2));
    for (const std::string key : {"snapshotADsp", "snapshotBDsp"})
        if (!chance_.oneIn(3)) json += ",\"" + key + "\":" + randomSide();
    std::string state = blobHead(12, kParamCount, randomValues(), json + '}');
    state += u8(chance_.oneIn(4)) + u32(48) + u32(4);
    for (int pad = 0; pad < 4; ++pad) state += padBytes(12, kParamCount, randomValues());
    return state + lineBytes() + grooveBytes();
}

}  // namespace virela::test
