import { Canvas, useThree } from '@react-three/fiber';
import { ShaderGradient } from '@shadergradient/react';
import { formatHex } from 'culori';
import { useEffect } from 'react';
import { ShaderChunk } from 'three';
import type { Theme } from '../theme/themes';

// The gradient's shaders still include these chunks, which three.js has dropped. Releases after 0.180 drop more of
// what the gradient needs, which is why the package is held at that one.
Object.assign(ShaderChunk, { uv2_pars_vertex: '', uv2_vertex: '', uv2_pars_fragment: '', encodings_fragment: '' });

/** The colours drift so slowly and softly that a few small frames a second are enough. */
const FRAME_MS = 100;
const PIXEL_DENSITY = 0.25;

function Frames({ running }: { running: boolean }) {
  const invalidate = useThree((state) => state.invalidate);
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => invalidate(), FRAME_MS);
    return () => clearInterval(timer);
  }, [running, invalidate]);
  return null;
}

export function MovingGradient({ theme, running }: { theme: Theme; running: boolean }) {
  const glow = (number: number) => formatHex(theme.properties[`--glow-${number}`]);
  return (
    <Canvas
      className="background-canvas"
      frameloop="demand"
      dpr={PIXEL_DENSITY}
      camera={{ fov: 45 }}
      gl={{ antialias: false, powerPreference: 'low-power' }}
      linear
      flat
    >
      <Frames running={running} />
      {/* Plain lights, because the environment presets would be fetched from the network. */}
      <ShaderGradient
        control="props"
        type="waterPlane"
        lightType="3d"
        brightness={1.15}
        grain="off"
        animate="on"
        enableTransition={false}
        color1={glow(1)}
        color2={glow(2)}
        color3={glow(3)}
        uSpeed={0.05}
        uStrength={1.6}
        uDensity={1.1}
        cDistance={3.2}
        cPolarAngle={90}
        cAzimuthAngle={180}
        positionX={0}
        rotationY={0}
        rotationZ={35}
      />
    </Canvas>
  );
}
