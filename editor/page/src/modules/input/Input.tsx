import { useState } from 'react';
import { Knob } from '../../controls/Knob';
import { Ladder } from '../../controls/Ladder';
import { ListWord } from '../../controls/ListWord';
import { Module } from '../../controls/Module';
import { ParamSegments } from '../../controls/parameter';
import { keyedOrClicked } from '../../controls/pointer';
import { Stepper } from '../../controls/Stepper';
import { IconWord, Word } from '../../controls/Word';
import { VOICE_MODES } from '../../params';
import { QUERY } from '../../plate/query';
import { selectTuning, setGlideMode, setPlain, useChoice, useFeed, useSound, useTuning } from '../../state';
import { signed } from '../../util/numbers';
import { KitScreen } from './KitScreen';
import { MpeScreen } from './MpeScreen';
import './input.css';

export const EQUAL_TEMPERAMENT_NAME = '12-TET';

function TuningSelector() {
  const { files, localFile, name, mtsConnected } = useTuning();
  if (mtsConnected)
    return (
      <span className="tuning-selector value" data-tip="tuning.mts">
        MTS-ESP
      </span>
    );
  const choices = [null, ...files];
  return (
    <ListWord
      className="tuning-selector"
      label="Tuning"
      tip="tuning.source"
      options={[EQUAL_TEMPERAMENT_NAME, ...files]}
      chosen={localFile === null && name ? -1 : choices.indexOf(localFile)}
      onChoose={(index) => selectTuning(choices[index] ?? null)}
    >
      {localFile ?? name ?? EQUAL_TEMPERAMENT_NAME}
    </ListWord>
  );
}

function VoiceLamp() {
  const glow = useFeed(({ voiceLevel }) => Math.min(1, Math.round(Math.sqrt(voiceLevel) * 40) / 20));
  return (
    <span className="lamp" aria-hidden>
      <i style={{ opacity: glow }} />
    </span>
  );
}

function WholeStepper({
  param,
  name,
  tip,
  format,
}: {
  param: 'octave' | 'pitchBendRange';
  name: string;
  tip: string;
  format(value: number): string;
}) {
  const value = useChoice(param);
  return (
    <>
      <span className="label" data-tip={tip}>
        {name}
      </span>
      <Stepper label={name} tip={tip} onStep={(direction) => setPlain(param, value + direction)}>
        {format(value)}
      </Stepper>
    </>
  );
}

const MODE_OPTIONS = VOICE_MODES.map((text) => ({ text, tip: `voice.${text.toLowerCase()}` }));

function VoiceScreen() {
  const poly = useChoice('voiceMode') === 0;
  const count = useChoice('voiceCount');
  const slides = useSound((sound) => sound.glideMode === 'smooth');
  const glideWord = (
    <Word
      className="knob-door"
      tip="glide.mode"
      onClick={(event) => keyedOrClicked(event, event.currentTarget, () => setGlideMode(slides ? 'step' : 'smooth'))}
    >
      {slides ? 'Slide' : 'Step'}
    </Word>
  );
  return (
    <div className="voice-screen">
      <div className="voice-modes">
        <ParamSegments param="voiceMode" options={MODE_OPTIONS} />
        <Ladder
          look="dots"
          label="Voice Count"
          tip="voice.count"
          count={count}
          dimmed={!poly}
          onChange={(next) => setPlain('voiceCount', next)}
        />
      </div>
      <Knob param="glide" tip="glide" name={<>Glide {glideWord}</>} />
      <div className="voice-range">
        <WholeStepper param="octave" name="Oct" tip="octave" format={signed} />
        <WholeStepper param="pitchBendRange" name="Bend" tip="bend" format={String} />
      </div>
    </div>
  );
}

export function Input() {
  const [screen, setScreen] = useState<'voice' | 'mpe' | 'kit'>(QUERY.opensMpe ? 'mpe' : 'voice');
  const expressive = useChoice('expression') === 1;
  const action = (
    <>
      <VoiceLamp />
      <TuningSelector />
      {QUERY.offersKit && (
        <Word
          look="chip"
          tip="module.input"
          on={screen === 'kit'}
          onClick={() => setScreen(screen === 'kit' ? 'voice' : 'kit')}
        >
          Kit
        </Word>
      )}
      {screen === 'mpe' ? (
        <IconWord
          look="chip"
          className="mpe-word"
          icon="close"
          label="Close MPE"
          tip="mpe.close"
          onClick={() => setScreen('voice')}
        />
      ) : (
        <Word look="chip" className="mpe-word" tip="mpe.open" on={expressive} onClick={() => setScreen('mpe')}>
          MPE
        </Word>
      )}
    </>
  );
  return (
    <Module title="Input" tint="input" className="input" action={action}>
      {screen === 'voice' && <VoiceScreen />}
      {screen === 'mpe' && <MpeScreen />}
      {QUERY.offersKit && <KitScreen hidden={screen !== 'kit'} />}
    </Module>
  );
}
