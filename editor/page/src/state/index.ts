// What the faceplate uses of the page's state: hooks to read it and actions to change it.
export {
  chooseSample,
  deleteShape,
  type LibraryResult,
  listShapes,
  lfoShapeNow,
  loadShape,
  renameShape,
  saveShape,
  sendShapeEdit,
  shapesSentSinceLoad,
  useAttachments,
  useLfoShape,
} from './attachments';
export {
  type Cable,
  setSectionRange,
  settleCable,
  stepSectionSource,
  unplugCable,
  useCables,
  useFull,
  useSection,
  writeCables,
  writeSlot,
} from './cables';
export {
  resetValue,
  setFader,
  setFilterKnob,
  setGlideMode,
  setLfo,
  setLfoPattern,
  setPlain,
  setPlains,
  setPosition,
} from './edits';
export { EnvelopeStage, type Feed, type Playhead, type SlotFeed, useFeed, watchFeed } from './feed';
export { retryHandshake, useHeld, useWaiting, whenSettled } from './handshake';
export { clearLanes, editLane, useLane, useLaneUnrouted } from './lanes';
export {
  clearPicks,
  dragRatio,
  movePicks,
  nudgeRatio,
  pickAtRandom,
  pickByCharacter,
  roll,
  setRatioLocked,
  togglePick,
  useRatioGuides,
} from './picks';
export { isPatchUnanswered } from './patch';
export { captureSide, relinkValue, useBothHeld, useMidpointSwitch, useSideUnsaved } from './sides';
export {
  getSound,
  isClickAcrossLoad,
  isPressAcrossLoad,
  soundLoads,
  useChoice,
  useFader,
  usePlain,
  usePosition,
  useSound,
} from './sound';
export { selectTuning, stepTuning, useTuning } from './tuning';
export { redo, undo } from './uiStateSync';
export * from './view';
