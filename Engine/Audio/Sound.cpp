/*
 * Plays one sound file through an FAudio source voice and keeps its panning, distance gain and
 * pitch up to date. Control calls change state under the voice's mutex, while the mixing thread
 * pulls decoded frames through the pass-start callback, which takes the same mutex. Spatial
 * setters only store values and mark them dirty; UpdateMix later turns them into an output matrix
 * and a frequency ratio. Looping, rewinding and end of file are handled while feeding, not by
 * FAudio. A sound that failed to load keeps its state object but has no voice, so its control
 * calls return at once.
 */
#include "Audio/Sound.h"

#include "Audio/AudioDecoder.h"
#include "Core/Log.h"

#include <F3DAudio.h>
#include <FAudio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace Zelvane {

namespace {

constexpr uint32_t MaxMatrixChannels = 8;
constexpr float FullCircle = 6.2831855f;

// Left-handed for F3DAudio: the engine's world is right-handed.
F3DAUDIO_VECTOR ToPanner(const glm::vec3& v) { return { v.x, v.y, -v.z }; }

// The fallback also covers a NaN or infinite length, so a bad vector from a caller never reaches
// the panner as a direction.
glm::vec3 NormalizeOr(const glm::vec3& v, const glm::vec3& fallback)
{
	const float length = glm::length(v);
	return length > 1e-6f && std::isfinite(length) ? v / length : fallback;
}

// A unit vector at right angles to front, as close to up as possible.
glm::vec3 Perpendicular(const glm::vec3& front, const glm::vec3& up)
{
	// Removes the part of up that lies along front, which works only when front has unit length.
	glm::vec3 top = up - front * glm::dot(up, front);
	if (glm::length(top) < 1e-4f)
	{
		// Up was nearly parallel to front, so another axis stands in, chosen so that it cannot be
		// parallel too. With front and up both (0, 1, 0) the remainder is zero and the result
		// becomes (1, 0, 0).
		const glm::vec3 other = std::abs(front.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
		top = other - front * glm::dot(other, front);
	}
	return glm::normalize(top);
}

// Distances are clamped to the range first, so gain is 1 inside the minimum and stops falling past
// the maximum. With range 1 to 10 and distance 4, Inverse and Exponential give 0.25 and Linear
// gives 1 - 3/9, about 0.67. An empty range, or one with a NaN limit, means no attenuation.
float DistanceGain(AttenuationModel model, float distance, float minDistance, float maxDistance)
{
	if (model == AttenuationModel::None || !(minDistance < maxDistance))
		return 1.0f;
	const float d = std::clamp(distance, minDistance, maxDistance);
	switch (model)
	{
	case AttenuationModel::Inverse:
	{
		const float denominator = minDistance + (d - minDistance);
		return denominator > 0.0f ? minDistance / denominator : 1.0f;
	}
	case AttenuationModel::Linear:
		return 1.0f - (d - minDistance) / (maxDistance - minDistance);
	case AttenuationModel::Exponential:
		return minDistance > 0.0f ? std::pow(d / minDistance, -1.0f) : 1.0f;
	default:
		return 1.0f;
	}
}

// The listener's basis: x right, y up, z behind.
struct ListenerBasis
{
	glm::vec3 Right, Up, Back;
	explicit ListenerBasis(const AudioListener& listener)
	{
		const glm::vec3 forward = NormalizeOr(listener.Direction, glm::vec3(0.0f, 0.0f, -1.0f));
		Up = Perpendicular(forward, NormalizeOr(listener.Up, glm::vec3(0.0f, 1.0f, 0.0f)));
		// Both inputs are unit length and at right angles, so the product needs no normalising.
		// Forward (0, 0, -1) and up (0, 1, 0) give right (1, 0, 0).
		Right = glm::cross(forward, Up);
		Back = -forward;
	}
	glm::vec3 ToListenerSpace(const glm::vec3& v) const { return { glm::dot(v, Right), glm::dot(v, Up), glm::dot(v, Back) }; }
};

}

// Joins the decoder to the FAudio voice that plays it. Channels is fixed before the voice exists
// and so is read without the lock; Decoder, though declared above Mutex, is used under it once the
// voice can run.
struct SoundVoice
{
	FAudioVoiceCallback Callbacks{}; // first, so that the callback pointer leads back here
	FAudioSourceVoice* Voice = nullptr;
	AudioDecoder Decoder;
	uint32_t Channels = 0;

	mutable std::mutex Mutex; // guards everything below
	bool Playing = false;     // started and not yet through the file
	bool AtEnd = false;
	bool Looping = false;
	float Volume = 1.0f;
	SoundSpatialSettings Settings;
	bool Dirty = true;
	uint64_t PlacedForListener = 0; // the listener version the 3D placement was computed for
	AudioNode* Output = nullptr; // null: the engine's output
	bool Binaural = false;

	// Each mixing pass asks for exactly the frames it will read; a short ring of buffers keeps
	// the few frames the resampler holds back alive until the voice has used them.
	static constexpr uint32_t MaxPassFrames = 1u << 20;
	// FAudio reads submitted memory where it lies, so a buffer must not be refilled or resized
	// while the voice may still read it.
	std::array<std::vector<float>, 4> Buffers;
	uint32_t NextBuffer = 0;

	static void OnPassStart(FAudioVoiceCallback* callbacks, uint32_t bytesRequired)
	{
		reinterpret_cast<SoundVoice*>(callbacks)->Feed(bytesRequired);
	}

	// Submits the frames for one pass. When the sound is not playing it submits nothing, and a
	// voice that is still started simply has no data to play.
	void Feed(uint32_t bytesRequired)
	{
		if (bytesRequired == 0)
			return;
		const uint32_t frameBytes = Channels * sizeof(float);
		// Rounds up to whole frames: 4100 bytes of stereo float, at 8 bytes a frame, become 513
		// frames.
		const uint32_t wanted = std::min((bytesRequired + frameBytes - 1) / frameBytes, MaxPassFrames);
		std::lock_guard lock(Mutex);
		if (!Playing)
			return;
		// A decoded file is handed over where it lies, unless this pass wraps or ends it.
		if (const float* frames = Decoder.ReadInPlace(wanted))
		{
			Submit(frames, wanted * frameBytes);
			return;
		}
		// The oldest buffer of the ring is free; it grows only when a device asks for longer passes.
		std::vector<float>& buffer = Buffers[NextBuffer];
		NextBuffer = (NextBuffer + 1) % Buffers.size();
		if (buffer.size() < size_t(wanted) * Channels)
			buffer.resize(size_t(wanted) * Channels);
		uint32_t filled = 0;
		bool rewound = false;
		// A read may come up short, so the loop goes on until the pass is full. A looping file of
		// 200 frames asked for 512 from its start yields 200, 200 and 112, with a rewind between
		// reads.
		while (filled < wanted)
		{
			const uint32_t read = Decoder.Read(buffer.data() + size_t(filled) * Channels, wanted - filled);
			filled += read;
			if (filled == wanted)
				break;
			// A looping sound starts over; one that yields nothing even from the start has ended.
			if (Looping && !(rewound && read == 0))
			{
				Decoder.Rewind();
				// Set only when the read before the rewind was empty. A second empty read then
				// ends the sound; without this an empty looping file would spin here forever with
				// the mutex held.
				rewound = read == 0;
				continue;
			}
			// The voice itself stays started; later passes return early until Play or Resume sets
			// the flag again. Frames already gathered for this pass are still submitted below.
			Playing = false;
			AtEnd = true;
			break;
		}
		if (filled > 0)
			Submit(buffer.data(), filled * frameBytes);
	}

	void Submit(const float* frames, uint32_t bytes)
	{
		// The zeroed fields mean the whole buffer, played once.
		FAudioBuffer submit{};
		submit.AudioBytes = bytes;
		submit.pAudioData = reinterpret_cast<const uint8_t*>(frames);
		FAudioSourceVoice_SubmitSourceBuffer(Voice, &submit, nullptr);
	}
};

// Any early return leaves m_Loaded false, which the control methods test before touching the voice
// or the engine.
Sound::Sound(AudioEngine* engine, const std::string& path, uint32_t flags, AudioNode* output)
	: m_Engine(engine), m_Voice(std::make_unique<SoundVoice>())
{
	if (!engine || !engine->IsReady())
		return;
	SoundVoice& voice = *m_Voice;
	if (!voice.Decoder.Open(path, (flags & SoundLoadStream) != 0))
	{
		ZV_CORE_WARN("[AUDIO] Could not load sound file {}", path);
		return;
	}
	voice.Channels = voice.Decoder.GetChannels();
	voice.Output = output;

	FAudioWaveFormatEx format{};
	format.wFormatTag = FAUDIO_FORMAT_IEEE_FLOAT;
	format.nChannels = static_cast<uint16_t>(voice.Channels);
	format.nSamplesPerSec = voice.Decoder.GetSampleRate();
	format.wBitsPerSample = 32;
	format.nBlockAlign = static_cast<uint16_t>(voice.Channels * sizeof(float));
	format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
	voice.Callbacks.OnVoiceProcessingPassStart = &SoundVoice::OnPassStart;
	FAudioSendDescriptor send{ 0, output ? output : engine->GetEndpoint() };
	FAudioVoiceSends sends{ 1, &send };
	// MaxPitch is fixed here as the voice's highest frequency ratio, so UpdateMix must clamp to
	// the same limit.
	if (FAudio_CreateSourceVoice(engine->GetAudio(), &voice.Voice, &format, 0, MaxPitch, &voice.Callbacks, &sends, nullptr) != 0)
	{
		voice.Voice = nullptr;
		voice.Decoder.Close();
		ZV_CORE_WARN("[AUDIO] Could not load sound file {}", path);
		return;
	}
	// What a pass asks for at most on a device with the usual quantum: one at the highest pitch,
	// plus resampler padding.
	const double sourceFramesPerQuantum = double(engine->GetQuantumFrames()) * format.nSamplesPerSec / engine->GetSampleRate();
	// Sizing the ring up front keeps Feed from allocating on the mixing thread in the usual case.
	// A 44.1 kHz file on a 48 kHz device with 480-frame quanta needs 441 frames at normal pitch,
	// so each buffer holds 441 times MaxPitch, rounded up, plus 64.
	const uint32_t bufferFrames = static_cast<uint32_t>(std::ceil(sourceFramesPerQuantum * MaxPitch)) + 64;
	for (std::vector<float>& buffer : voice.Buffers)
		buffer.resize(size_t(bufferFrames) * voice.Channels);

	m_Loaded = true;
	// Dirty starts out true, so this call always computes a matrix, and the voice has one before
	// the sound is registered or can be played.
	engine->WithSoundsLocked([&] { UpdateMix(*engine, engine->GetListener()); });
	engine->Register(this);
}

Sound::~Sound()
{
	if (!m_Loaded)
		return;
	// Unregistering comes first, while m_Engine is still set and the voice still exists.
	m_Engine->Unregister(this);
	Detach();
}

// Needs a loaded sound. The FAudio voice is destroyed while the SoundVoice still lives, because it
// points to the callbacks and buffers in there. Clearing m_Loaded turns later control calls, and
// the destructor, into no-ops.
void Sound::Detach()
{
	FAudioSourceVoice_Stop(m_Voice->Voice, 0, 0);
	FAudioVoice_DestroyVoice(m_Voice->Voice);
	m_Voice->Voice = nullptr;
	m_Engine = nullptr;
	m_Loaded = false;
}

// Edits the settings under the lock and marks them dirty; nothing reaches FAudio until UpdateMix
// next runs.
template<typename F>
void Sound::Change(F&& fn)
{
	if (!m_Loaded)
		return;
	std::lock_guard lock(m_Voice->Mutex);
	fn(m_Voice->Settings);
	m_Voice->Dirty = true;
}

void Sound::Play()
{
	if (!m_Loaded)
		return;
	{
		// State is set before the voice starts, so the first pass already finds Playing true and
		// the decoder at the beginning.
		std::lock_guard lock(m_Voice->Mutex);
		m_Voice->Decoder.Rewind();
		m_Voice->AtEnd = false;
		m_Voice->Playing = true;
	}
	FAudioSourceVoice_Start(m_Voice->Voice, 0, 0);
}

// The decoder keeps its position and AtEnd keeps its value, which is what Resume relies on.
void Sound::Pause()
{
	if (!m_Loaded)
		return;
	FAudioSourceVoice_Stop(m_Voice->Voice, 0, 0);
	std::lock_guard lock(m_Voice->Mutex);
	m_Voice->Playing = false;
}

void Sound::Resume()
{
	if (!m_Loaded)
		return;
	{
		std::lock_guard lock(m_Voice->Mutex);
		// A sound that ran to its end starts over; a paused one goes on from where the decoder
		// stands.
		if (m_Voice->AtEnd)
			m_Voice->Decoder.Rewind();
		m_Voice->AtEnd = false;
		m_Voice->Playing = true;
	}
	FAudioSourceVoice_Start(m_Voice->Voice, 0, 0);
}

void Sound::Stop()
{
	if (!m_Loaded)
		return;
	FAudioSourceVoice_Stop(m_Voice->Voice, 0, 0);
	std::lock_guard lock(m_Voice->Mutex);
	m_Voice->Playing = false;
	m_Voice->AtEnd = false;
	m_Voice->Decoder.Rewind();
}

bool Sound::IsPlaying() const
{
	if (!m_Loaded)
		return false;
	std::lock_guard lock(m_Voice->Mutex);
	// Turns false once Feed has run out of frames, slightly before the last of them are heard.
	return m_Voice->Playing;
}

void Sound::SetVolume(float volume)
{
	if (!m_Loaded)
		return;
	{
		std::lock_guard lock(m_Voice->Mutex);
		m_Voice->Volume = volume;
	}
	// Volume is a separate gain on the voice, so it applies at once and does not need the matrix
	// to be recomputed.
	FAudioVoice_SetVolume(m_Voice->Voice, volume, 0);
}

void Sound::SetPitch(float pitch)
{
	// The comparison is false for NaN, so NaN ends up as MinPitch.
	const float clamped = pitch > MinPitch ? std::min(pitch, MaxPitch) : MinPitch;
	Change([&](SoundSpatialSettings& s) { s.Pitch = clamped; });
}

void Sound::SetPan(float pan)
{
	const float clamped = pan > -1.0f ? std::min(pan, 1.0f) : -1.0f;
	Change([&](SoundSpatialSettings& s) { s.Pan = clamped; });
}

void Sound::SetLooping(bool looping)
{
	if (!m_Loaded)
		return;
	std::lock_guard lock(m_Voice->Mutex);
	m_Voice->Looping = looping;
}

void Sound::SetSpatialization(bool enabled) { Change([&](SoundSpatialSettings& s) { s.Spatialization = enabled; }); }
void Sound::SetPosition(const glm::vec3& position) { Change([&](SoundSpatialSettings& s) { s.Position = position; }); }
void Sound::SetDirection(const glm::vec3& direction) { Change([&](SoundSpatialSettings& s) { s.Direction = direction; }); }
void Sound::SetVelocity(const glm::vec3& velocity) { Change([&](SoundSpatialSettings& s) { s.Velocity = velocity; }); }

// Angles are in radians and stored as given; UpdateMix limits them when it builds the cone.
void Sound::SetCone(float innerAngle, float outerAngle, float outerGain)
{
	Change([&](SoundSpatialSettings& s) {
		s.ConeInner = innerAngle;
		s.ConeOuter = outerAngle;
		s.ConeOuterGain = outerGain;
	});
}

void Sound::SetAttenuationModel(int32_t model)
{
	const AttenuationModel value = model >= 0 && model <= 3 ? static_cast<AttenuationModel>(model) : AttenuationModel::None;
	Change([&](SoundSpatialSettings& s) { s.Attenuation = value; });
}

void Sound::SetMinDistance(float distance) { Change([&](SoundSpatialSettings& s) { s.MinDistance = distance; }); }
void Sound::SetMaxDistance(float distance) { Change([&](SoundSpatialSettings& s) { s.MaxDistance = distance; }); }
void Sound::SetDopplerFactor(float factor) { Change([&](SoundSpatialSettings& s) { s.Doppler = factor; }); }

glm::vec3 Sound::GetDirectionToListener() const
{
	if (!m_Loaded)
		return glm::vec3(0.0f, 0.0f, -1.0f);
	const AudioListener listener = m_Engine->GetListener();
	glm::vec3 position;
	{
		std::lock_guard lock(m_Voice->Mutex);
		position = m_Voice->Settings.Position;
	}
	// This is the offset from listener to sound, negated below. A sound 5 units straight ahead
	// gives (0, 0, -5) and so returns (0, 0, 1); one at the listener's own position returns zero.
	const glm::vec3 relative = ListenerBasis(listener).ToListenerSpace(position - listener.Position);
	return NormalizeOr(-relative, glm::vec3(0.0f));
}

float Sound::GetVolume() const
{
	std::lock_guard lock(m_Voice->Mutex);
	return m_Voice->Volume;
}

bool Sound::IsLooping() const
{
	std::lock_guard lock(m_Voice->Mutex);
	return m_Voice->Looping;
}

SoundSpatialSettings Sound::GetSettings() const
{
	std::lock_guard lock(m_Voice->Mutex);
	return m_Voice->Settings;
}

uint32_t Sound::GetChannels() const { return m_Voice->Channels; }
AudioNode* Sound::GetVoice() const { return m_Voice->Voice; }

AudioNode* Sound::GetOutput() const
{
	std::lock_guard lock(m_Voice->Mutex);
	return m_Voice->Output;
}

// A null target means the engine's endpoint. With binaural set, UpdateMix writes a two-channel
// matrix, so the target must take two channels.
void Sound::SetOutput(AudioNode* target, bool binaural)
{
	if (!m_Loaded)
		return;
	// Routed and re-panned between two quanta, so no quantum mixes with a stale matrix.
	m_Engine->WithSoundsLocked([&] {
		FAudioSendDescriptor send{ 0, target ? target : m_Engine->GetEndpoint() };
		FAudioVoiceSends sends{ 1, &send };
		FAudioVoice_SetOutputVoices(m_Voice->Voice, &sends);
		{
			std::lock_guard lock(m_Voice->Mutex);
			m_Voice->Output = target;
			m_Voice->Binaural = binaural;
			m_Voice->Dirty = true;
		}
		UpdateMix(*m_Engine, m_Engine->GetListener());
	});
}

// Copies what it needs under the lock and computes outside it, so the mixing thread's Feed does
// not wait for the panning.
void Sound::UpdateMix(const AudioEngine& engine, const AudioListener& listener)
{
	SoundSpatialSettings s;
	AudioNode* output;
	bool binaural;
	{
		std::lock_guard lock(m_Voice->Mutex);
		// A matrix changes only with the sound's settings, or for a 3D sound when the listener moves.
		const bool placed = m_Voice->Settings.Spatialization && !m_Voice->Binaural;
		if (!m_Voice->Dirty && (!placed || m_Voice->PlacedForListener == listener.Version))
			return;
		m_Voice->Dirty = false;
		m_Voice->PlacedForListener = listener.Version;
		s = m_Voice->Settings;
		output = m_Voice->Output;
		binaural = m_Voice->Binaural;
	}
	const uint32_t source = std::min(m_Voice->Channels, MaxMatrixChannels);
	const uint32_t destination = binaural ? 2 : std::min(engine.GetChannels(), MaxMatrixChannels);
	std::array<float, MaxMatrixChannels * MaxMatrixChannels> matrix{};
	float ratio = s.Pitch;

	// Here the frequency ratio stays the plain pitch, and neither distance gain nor cone is
	// applied.
	if (binaural || !s.Spatialization)
	{
		// Balance pan on stereo output; a mono sound feeds both sides (a binaural node only its first).
		const bool stereo = destination == 2 && !binaural;
		// Panning only lowers the opposite side: pan 0.25 gives left 0.75 and right 1.
		const float left = stereo && s.Pan > 0.0f ? 1.0f - s.Pan : 1.0f;
		const float right = stereo && s.Pan < 0.0f ? 1.0f + s.Pan : 1.0f;
		for (uint32_t c = 0; c < source; ++c)
		{
			// Surplus source channels fold onto the outputs in turn: six channels on stereo send
			// 0, 2 and 4 left and 1, 3 and 5 right. Rows of the matrix are destinations, columns
			// are sources.
			const uint32_t d = c % destination;
			matrix[d * source + c] = d == 0 ? left : d == 1 ? right : 1.0f;
		}
		if (source == 1 && destination >= 2 && !binaural)
			matrix[1 * source] = right;
	}
	else
	{
		const ListenerBasis basis(listener);
		F3DAUDIO_LISTENER ear{};
		ear.OrientFront = ToPanner(-basis.Back);
		ear.OrientTop = ToPanner(basis.Up);
		ear.Position = ToPanner(listener.Position);
		ear.Velocity = ToPanner(listener.Velocity);

		const glm::vec3 front = NormalizeOr(s.Direction, glm::vec3(0.0f, 0.0f, -1.0f));
		F3DAUDIO_CONE cone{};
		cone.InnerAngle = std::clamp(s.ConeInner, 0.0f, FullCircle);
		cone.OuterAngle = std::clamp(s.ConeOuter, cone.InnerAngle, FullCircle);
		cone.InnerVolume = 1.0f;
		cone.OuterVolume = std::clamp(s.ConeOuterGain, 0.0f, 2.0f);
		cone.InnerLPF = cone.OuterLPF = cone.InnerReverb = cone.OuterReverb = 1.0f;

		// Without a curve of its own F3DAudio would apply its default distance falloff on top of
		// DistanceGain.
		static F3DAUDIO_DISTANCE_CURVE_POINT flatPoints[2] = { { 0.0f, 1.0f }, { 1.0f, 1.0f } };
		static F3DAUDIO_DISTANCE_CURVE flat = { flatPoints, 2 }; // distance gain is ours, below
		std::array<float, MaxMatrixChannels> azimuths{};
		// Azimuths run clockwise from the front, so stereo sits at left and right; four channels
		// would lie at 0, 90, 180 and 270 degrees.
		for (uint32_t c = 0; c < source; ++c)
			azimuths[c] = source == 2 ? (c == 0 ? 1.5f * F3DAUDIO_PI : 0.5f * F3DAUDIO_PI) : FullCircle * c / source;

		F3DAUDIO_EMITTER emitter{};
		// A full-circle inner cone has no outside, so the sound is treated as radiating equally in
		// all directions.
		emitter.pCone = cone.InnerAngle >= FullCircle ? nullptr : &cone;
		emitter.OrientFront = ToPanner(front);
		emitter.OrientTop = ToPanner(Perpendicular(front, glm::vec3(0.0f, 1.0f, 0.0f)));
		emitter.Position = ToPanner(s.Position);
		emitter.Velocity = ToPanner(s.Velocity);
		emitter.ChannelCount = source;
		emitter.ChannelRadius = source > 1 ? 1.0f : 0.0f;
		emitter.pChannelAzimuths = source > 1 ? azimuths.data() : nullptr;
		emitter.pVolumeCurve = &flat;
		emitter.CurveDistanceScaler = 1.0f;
		emitter.DopplerScaler = std::max(s.Doppler, 0.0f);

		F3DAUDIO_DSP_SETTINGS dsp{};
		dsp.pMatrixCoefficients = matrix.data();
		dsp.SrcChannelCount = source;
		dsp.DstChannelCount = destination;
		// Fills matrix in the same destination-by-source layout as the branch above, and sets the
		// Doppler factor.
		F3DAudioCalculate(engine.GetPanner(), &ear, &emitter, F3DAUDIO_CALCULATE_MATRIX | F3DAUDIO_CALCULATE_DOPPLER, &dsp);

		const float gain = DistanceGain(s.Attenuation, glm::length(s.Position - listener.Position), s.MinDistance, s.MaxDistance);
		for (float& level : matrix)
			level *= gain;
		// An unusable factor is ignored, leaving the set pitch alone.
		if (std::isfinite(dsp.DopplerFactor) && dsp.DopplerFactor > 0.0f)
			ratio *= dsp.DopplerFactor;
	}
	// The destination must be the voice's current send, hence the same null fallback as in the
	// constructor and SetOutput.
	FAudioVoice_SetOutputMatrix(m_Voice->Voice, output ? output : engine.GetEndpoint(), source, destination, matrix.data(), 0);
	FAudioSourceVoice_SetFrequencyRatio(m_Voice->Voice, std::clamp(ratio, MinPitch, MaxPitch), 0);
}

}
