namespace ZelvaneEngine;

// The entity's sound source. Settings are stored as given; the engine clamps pitch only on the sound.
public sealed unsafe class AudioSourceComponent : Component
{
	// Starts the source from its first frame, also when it plays already.
	public void Play() => InternalCalls.AudioSourceComponent_Play_Native(Entity.ID);
	public void Stop() => InternalCalls.AudioSourceComponent_Stop_Native(Entity.ID);
	public void Pause() => InternalCalls.AudioSourceComponent_Pause_Native(Entity.ID);
	public void UnPause() => InternalCalls.AudioSourceComponent_UnPause_Native(Entity.ID);
	public bool IsPlaying => InternalCalls.AudioSourceComponent_IsPlaying_Native(Entity.ID) != 0;

	// Plays the clip (the source's own when null) once beside the source, at its volume times the scale.
	public void PlayOneShot(AudioClip clip = null, float volumeScale = 1.0f)
		=> InternalCalls.AudioSourceComponent_PlayOneShot_Native(Entity.ID, clip?.Handle ?? 0, volumeScale);

	public AudioClip Clip
	{
		get
		{
			ulong handle = InternalCalls.AudioSourceComponent_GetClip_Native(Entity.ID);
			return handle == 0 ? null : new AudioClip(handle);
		}
		set => InternalCalls.AudioSourceComponent_SetClip_Native(Entity.ID, value?.Handle ?? 0);
	}

	public float Volume
	{
		get => InternalCalls.AudioSourceComponent_GetVolume_Native(Entity.ID);
		set => InternalCalls.AudioSourceComponent_SetVolume_Native(Entity.ID, value);
	}

	public float Pitch
	{
		get => InternalCalls.AudioSourceComponent_GetPitch_Native(Entity.ID);
		set => InternalCalls.AudioSourceComponent_SetPitch_Native(Entity.ID, value);
	}

	public bool Mute
	{
		get => InternalCalls.AudioSourceComponent_GetMute_Native(Entity.ID) != 0;
		set => InternalCalls.AudioSourceComponent_SetMute_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}

	public bool Loop
	{
		get => InternalCalls.AudioSourceComponent_GetLoop_Native(Entity.ID) != 0;
		set => InternalCalls.AudioSourceComponent_SetLoop_Native(Entity.ID, value ? (byte)1 : (byte)0);
	}
}

public enum AudioOutputMode
{
	Auto = 0,
	Speakers = 1,
	Binaural = 2,
}

// The global mixing state: exposed mixer parameters, snapshots and the output mode.
public static unsafe class Audio
{
	// Every loaded mixer group exposed under the name gets the volume in decibels.
	public static void SetMixerParameter(string name, float decibels)
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			InternalCalls.Audio_SetMixerParameter_Native(&host, decibels);
		}
	}

	public static void SetSnapshot(string name)
	{
		fixed (char* text = name)
		{
			var host = HostString.Borrow(text, name);
			InternalCalls.Audio_SetSnapshot_Native(&host);
		}
	}

	public static AudioOutputMode OutputMode
	{
		get => (AudioOutputMode)InternalCalls.Audio_GetOutputMode_Native();
		set => InternalCalls.Audio_SetOutputMode_Native((int)value);
	}
}
