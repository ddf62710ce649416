#include "Content/Animation.h"

#include "Content/BoneNames.h"

#include <cmath>

namespace Zelvane {

Animation::Animation(std::string name, float duration, float ticksPerSecond, std::vector<AnimationChannel> channels)
	: Name(std::move(name)), Duration(duration), TicksPerSecond(ticksPerSecond > 0.0f ? ticksPerSecond : 25.0f), Channels(std::move(channels))
{
	BuildChannelIndex();
}

void Animation::BuildChannelIndex()
{
	ChannelIndexByName.clear();
	ChannelIndexByHumanoidName.clear();
	for (size_t i = 0; i < Channels.size(); i++)
	{
		ChannelIndexByName[Channels[i].NodeName] = int32_t(i);
		ChannelIndexByHumanoidName.try_emplace(NormalizeBoneName(Channels[i].NodeName), int32_t(i));
	}
}

}
