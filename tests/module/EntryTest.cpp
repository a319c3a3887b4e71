/*
 * Plays the host against the built CLAP entry, through its C function tables, and checks what
 * comes back: return values, the host's log, its callback and timer counts, and the files on disk.
 * The bank tests share one stamp file and one lock file in the preset folder, and an unfinished
 * rewrite outlives the instance that began it. So the two lock tests first let a throwaway
 * instance finish, then write an outdated stamp, take the lock, and only then create the instance
 * under test. The state tests pass saved bytes between instances through streams that can be made
 * to fail halfway.
 */
#include <memory>
#include <thread>

#include "library/FactoryBank.h"
#include "library/FileSafety.h"
#include "library/Folders.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "resources/Resources.h"
#include "tests/support/Rig.h"

namespace virela::test {
namespace {

const clap_plugin_factory_t& factory() {
    return *static_cast<const clap_plugin_factory_t*>(builtEntry().get_factory(CLAP_PLUGIN_FACTORY_ID));
}

TEST(Entry, OffersOneInstrumentUnderItsExactId) {
    EXPECT_EQ(builtEntry().clap_version.minor, 2u);
    EXPECT_EQ(builtEntry().get_factory("clap.preset-discovery-factory/2"), nullptr);
    ASSERT_EQ(factory().get_plugin_count(&factory()), 1u);
    // The only valid index is 0, so 1 is the first one out of range and must give null.
    EXPECT_EQ(factory().get_plugin_descriptor(&factory(), 1), nullptr);

    const clap_plugin_descriptor_t& descriptor = *factory().get_plugin_descriptor(&factory(), 0);
    EXPECT_STREQ(descriptor.id, "com.tavroshq.virela");
    EXPECT_STREQ(descriptor.features[0], "instrument");
    EXPECT_EQ(descriptor.features[3], nullptr);
    const hosting::HostServices host;
    // The id has one character too many. A comparison of prefixes would accept it and create an
    // instance.
    EXPECT_EQ(factory().create_plugin(&factory(), host.clapHost(), "com.tavroshq.virela2"), nullptr);
}

TEST(Entry, DeclaresItsPortsItsLatencyAndWhatAVst3HostNeeds) {
    Rig rig;
    const auto& audioPorts = rig.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    clap_audio_port_info_t audio{};
    EXPECT_FALSE(audioPorts.get(rig.get(), 0, true, &audio));
    ASSERT_TRUE(audioPorts.get(rig.get(), 0, false, &audio));
    EXPECT_STREQ(audio.name, "Audio Output");
    EXPECT_EQ(audio.channel_count, 2u);

    const auto& notePorts = rig.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    clap_note_port_info_t notes{};
    EXPECT_FALSE(notePorts.get(rig.get(), 0, false, &notes));
    ASSERT_TRUE(notePorts.get(rig.get(), 0, true, &notes));
    // CLAP's own note dialect is bit 0 and plain MIDI is bit 1, so 1 + 2 = 3. The MPE dialect, bit
    // 2, is not claimed.
    EXPECT_EQ(notes.supported_dialects, 3u);
    // The limiter's lookahead, and what the filters of every voice keep.
    EXPECT_EQ(rig.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY).get(rig.get()), 78u);

    // The extension arrives as an untyped pointer and is read through this struct, so the order
    // and the signatures of the two members must match the table that the module returns.
    struct InfoAsVst3 {
        std::uint32_t (*midiChannels)(const clap_plugin_t*, std::uint32_t);
        std::uint32_t (*noteExpressions)(const clap_plugin_t*);
    };
    const auto& info = rig.extension<InfoAsVst3>("clap.plugin-info-as-vst3/0");
    EXPECT_EQ(info.midiChannels(rig.get(), 0), 16u);
    EXPECT_EQ(info.noteExpressions(rig.get()), 0x64u);
    EXPECT_EQ(rig.get()->get_extension(rig.get(), "clap.tail"), nullptr);
}

TEST(Entry, ACarelessHostIsToldSoAndSurvives) {
    hosting::HostServices host;
    // This test calls the plug-in directly instead of through a Rig, because it breaks the call
    // order on purpose. The host must outlive the instance, as destroy still writes to its log.
    const clap_plugin_t* plugin = factory().create_plugin(&factory(), host.clapHost(), "com.tavroshq.virela");
    ASSERT_TRUE(plugin->init(plugin));
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    EXPECT_FALSE(params->get_info(plugin, 0, nullptr));
    // Only the frame count is set. The call comes from the test's own thread and before activate,
    // so this one call accounts for two of the log entries below.
    const clap_process_t nothing{.frames_count = 64};
    EXPECT_EQ(plugin->process(plugin, &nothing), CLAP_PROCESS_ERROR);
    // A sample rate of zero is accepted and adds nothing to the log. The instance is now active,
    // which is what makes the destroy that follows a mistake.
    EXPECT_TRUE(plugin->activate(plugin, 0.0, 1, 64));
    plugin->destroy(plugin);
    // The log is compared as a whole, so the order counts and any further message fails the test.
    EXPECT_EQ(host.takeLog(),
              (std::vector<std::string>{
                  "The host passed a null argument", "The host called process outside the audio thread",
                  "The host called process on an inactive plug-in", "The host destroyed an active plug-in"}));
}

// With no editor open, the module rewrites an older bank only in the main-thread callbacks that it asks the host for.
TEST(Entry, RewritesAnOlderBankInTheMainThreadCallbacksItAsksFor) {
    using namespace std::chrono_literals;
    const std::string stampFile = platform::joinPath(presetBaseFolder(), ".factory-bank");
    ASSERT_EQ(writeFileAtomically(stampFile, "an older bank"), "");
    Rig rig;
    EXPECT_TRUE(rig.services().callbackWanted.isRaised());
    // Gives a rewrite on some other thread the time to show itself. The stamp must still be the
    // old one afterwards, since no callback has been served yet.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(readWholeFile(stampFile), "an older bank");
    int callbacks = 0;
    // The limit ends the test with a failed comparison, instead of a hang, if the module never
    // stops asking.
    for (; callbacks < 10000 && rig.services().callbackWanted.isRaised(); ++callbacks) rig.idle();
    EXPECT_EQ(readWholeFile(stampFile), factoryBankStamp(resources::factoryBank())) << callbacks << " callbacks";
}

// Serves the main-thread callbacks that the instance asks for, one after another, and counts them.
int callbacks(Rig& rig) {
    int count = 0;
    // Taking the request clears it before the call, so a request made during on_main_thread is
    // served in the next round. A count of 10000 means that the module never stopped asking.
    for (; count < 10000 && rig.services().callbackWanted.take(); ++count) rig.get()->on_main_thread(rig.get());
    return count;
}

// While another process holds the bank's lock, the module tries it on a timer of its own instead of in callbacks asked
// for back to back, which would keep the host's main thread; the first tick after the lock comes free takes it. An
// instance that ends meanwhile takes its timer along.
TEST(Entry, WaitsForAnotherProcessesLockOnTheBankOnATimerAndAsksForNoCallbacks) {
    using namespace std::chrono_literals;
    const std::string stampFile = platform::joinPath(presetBaseFolder(), ".factory-bank");
    const std::string lockFile = platform::joinPath(presetBaseFolder(), ".factory-bank.lock");
    {
        Rig earlier;  // what an earlier test left under way
        callbacks(earlier);
    }
    ASSERT_EQ(writeFileAtomically(stampFile, "an older bank"), "");
    // Held by pointer so that the test can let go of the lock at a chosen moment. The zero wait
    // makes the attempt succeed or fail at once.
    auto other = std::make_unique<platform::FileLock>(lockFile, 0ms);
    ASSERT_TRUE(other->isHeld());

    Rig first;
    EXPECT_EQ(callbacks(first), 1);  // the first try finds the lock held
    EXPECT_EQ(first.services().timersRegistered, 1);
    first.destroy();
    EXPECT_EQ(first.services().timersUnregistered, 1);
    EXPECT_EQ(first.services().timerCount(), 0u);

    Rig rig;  // finds the seeding waiting
    hosting::HostServices& host = rig.services();
    // The timer is there before any callback has been served: the new instance takes up the
    // waiting rewrite on a timer straight away, and the next line finds no request for a callback.
    EXPECT_EQ(host.timersRegistered, 1);
    EXPECT_EQ(callbacks(rig), 0);
    int callbacksWhileHeld = 0;
    for (int tick = 0; tick < 20; ++tick) {
        // One tick is one more try for the lock. Callbacks are drained after each tick, so a
        // request made by any of them is counted.
        host.onTimer(host.lastTimer());
        callbacksWhileHeld += callbacks(rig);
    }
    EXPECT_EQ(callbacksWhileHeld, 0);
    EXPECT_EQ(host.timersRegistered - host.timersUnregistered, 1);
    EXPECT_EQ(readWholeFile(stampFile), "an older bank");

    other.reset();
    host.onTimer(host.lastTimer());
    const bool ended = readWholeFile(stampFile) == factoryBankStamp(resources::factoryBank());
    // The tick either finished the rewrite or left the module holding the lock for the callbacks
    // to come. The probe is made only in the second case, and succeeds in taking the lock only if
    // the module does not hold it. It is a temporary, so a lock it did take is released within
    // this statement.
    EXPECT_TRUE(ended || !platform::FileLock(lockFile, 0ms).isHeld());
    EXPECT_EQ(host.timersUnregistered, 1);
    EXPECT_EQ(host.timerCount(), 0u);
    const int rest = callbacks(rig);
    EXPECT_EQ(readWholeFile(stampFile), factoryBankStamp(resources::factoryBank())) << rest << " callbacks";
    EXPECT_EQ(host.timersRegistered, 1);
}

// A host without timers gets a few short tries in callbacks and no more, and a callback that comes later for another
// reason carries the seeding on.
TEST(Entry, WithoutHostTimersWaitsForAnotherProcessesLockInAFewCallbacksOnly) {
    using namespace std::chrono_literals;
    const std::string stampFile = platform::joinPath(presetBaseFolder(), ".factory-bank");
    const std::string lockFile = platform::joinPath(presetBaseFolder(), ".factory-bank.lock");
    {
        Rig earlier;  // what an earlier test left under way
        callbacks(earlier);
        // A rewrite that waits for the lock on a timer goes on only at a tick, so one is given
        // here, and the callbacks it may ask for are served after it.
        earlier.services().onTimer(earlier.services().lastTimer());
        callbacks(earlier);
    }
    ASSERT_EQ(writeFileAtomically(stampFile, "an older bank"), "");
    auto other = std::make_unique<platform::FileLock>(lockFile, 0ms);
    ASSERT_TRUE(other->isHeld());
    Rig rig(false);
    const int whileHeld = callbacks(rig);
    // With timers a single callback was enough to change over to waiting. Here there must be
    // several tries, yet few enough that the host's main thread is soon left alone.
    EXPECT_GT(whileHeld, 1);
    EXPECT_LE(whileHeld, 50);
    EXPECT_EQ(readWholeFile(stampFile), "an older bank");
    other.reset();
    // Called without a request, as a host may do for reasons of its own. The module must use the
    // occasion to try the lock again.
    rig.get()->on_main_thread(rig.get());
    const int rest = callbacks(rig);
    EXPECT_EQ(readWholeFile(stampFile), factoryBankStamp(resources::factoryBank())) << rest << " callbacks";
}

// Moves at most seven bytes in a call, and fails once `budget` is used up.
struct Trickle {
    std::string bytes;
    // Checked before a call and not within it, so the total can pass it. With 100 and full writes,
    // the fifteenth call brings the total to 105 and the sixteenth fails.
    std::size_t budget = SIZE_MAX;
    std::size_t position = 0;

    // Both streams point back to this object, so it must stay where it was made: the streams of a
    // copy would still work on the original.
    const clap_ostream_t out{this,
                             [](const clap_ostream_t* stream, const void* data, std::uint64_t size) -> std::int64_t {
                                 auto& self = *static_cast<Trickle*>(stream->ctx);
                                 // Zero means that nothing was taken. A save that simply tried
                                 // again would never end.
                                 if (self.bytes.size() >= self.budget) return 0;
                                 size = std::min<std::uint64_t>(size, 7);
                                 self.bytes.append(static_cast<const char*>(data), size);
                                 return static_cast<std::int64_t>(size);
                             }};
    const clap_istream_t in{this, [](const clap_istream_t* stream, void* data, std::uint64_t size) -> std::int64_t {
                                auto& self = *static_cast<Trickle*>(stream->ctx);
                                if (self.position >= self.budget) return -1;
                                // At the end of the bytes this copies nothing and returns 0, which
                                // is how a CLAP stream reports its end, unlike the -1 for an error
                                // above.
                                const std::size_t count = self.bytes.copy(
                                    static_cast<char*>(data), std::min<std::uint64_t>(size, 7), self.position);
                                self.position += count;
                                return static_cast<std::int64_t>(count);
                            }};
};

TEST(State, TravelsThroughStreamsThatMoveAFewBytesAtATime) {
    Rig source, target;
    source.set(kParamFold, 4.5);
    const auto& state = source.extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    Trickle full{.budget = 100};
    EXPECT_FALSE(state.save(source.get(), &full.out));
    Trickle stream;
    ASSERT_TRUE(state.save(source.get(), &stream.out));

    const std::string before = target.saveState();
    // A read may start no later than 11 bytes before the end and moves 7 at most, so at least 4
    // bytes are always missing when the error comes.
    Trickle failing{.bytes = stream.bytes, .budget = stream.bytes.size() - 10};
    EXPECT_FALSE(state.load(target.get(), &failing.in));
    // A valid state followed by 64 MiB of zeros must be refused as a whole, not loaded up to where
    // the valid part ends.
    EXPECT_FALSE(target.loadState(stream.bytes + std::string(64 << 20, '\0')));
    EXPECT_TRUE(target.saveState() == before);
    EXPECT_EQ(target.services().rescans, 0);

    ASSERT_TRUE(state.load(target.get(), &stream.in));
    EXPECT_EQ(target.paramValue(kParamFold), 0.5);
    EXPECT_TRUE(target.saveState() == stream.bytes);
    EXPECT_EQ(target.services().rescans, 0) << "the host's own values come first";
    target.idle();
    EXPECT_EQ(target.services().rescans, 1);
}

TEST(State, ALoadFromAnotherThreadLeavesTheRescanToTheMainThread) {
    Rig rig;
    const std::string saved = rig.saveState();
    // The join comes before the checks, so both loads are complete when the rescans are counted.
    // Two loads leave just one rescan to the main thread, but each is logged.
    std::thread([&] { EXPECT_TRUE(rig.loadState(saved) && rig.loadState(saved)); }).join();
    EXPECT_EQ(rig.services().rescans, 0);
    rig.idle();
    EXPECT_EQ(rig.services().rescans, 1);
    EXPECT_EQ(rig.services().takeLog(),
              std::vector<std::string>(2, "The host called state.load outside the main thread"));
}

}  // namespace
}  // namespace virela::test
