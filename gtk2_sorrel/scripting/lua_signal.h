/* LuaSignal: the signals a hook script can listen to, their names, and
 * the set of them a hook holds. A set's text form is 49 "0"/"1"
 * characters, the highest signal first (as std::bitset writes it).
 *
 * Constant tables; register_hooks allocates in the interpreter it fills.
 */
#pragma once

#include <bitset>
#include <string>

struct lua_State;

namespace LuaSignal {

enum LuaSignal {
	ConfigChanged,
	EngineRunning,
	EngineStopped,
	EngineHalted,
	EngineDeviceListChanged,
	BufferSizeChanged,
	SampleRateChanged,
	FeedbackDetected,
	SuccessfulGraphSort,
	StartTimeChanged,
	EndTimeChanged,
	Exported,
	Change,
	SessionConfigChanged,
	TransportStateChange,
	DirtyChanged,
	StateSaved,
	Xrun,
	TransportLooped,
	SoloActive,
	SoloChanged,
	IsolatedChanged,
	MonitorChanged,
	RecordStateChanged,
	RecordArmStateChanged,
	AudioLoopLocationChanged,
	AudioPunchLocationChanged,
	LocationsModified,
	AuditionActive,
	BundleAddedOrRemoved,
	PositionChanged,
	Located,
	RoutesReconnected,
	RouteAdded,
	RouteGroupPropertyChanged,
	RouteAddedToRouteGroup,
	RouteRemovedFromRouteGroup,
	StepEditStatusChange,
	RouteGroupAdded,
	RouteGroupRemoved,
	RouteGroupsReordered,
	PluginListChanged,
	PluginStatusChanged,
	DiskOverrun,
	DiskUnderrun,
	RegionPropertyChanged,
	LuaTimerS,
	LuaTimerDS,
	SetSession,
};

int const count = SetSession + 1;

typedef std::bitset<count> Set;

/* the names by value, ended by a null entry */
extern char const* const luasignalstr[count + 1];

/* a name not in the list is a programming error and stops the program */
LuaSignal str2luasignal (std::string const&);

/* the constants and the Set class scripts name their signals with */
void register_hooks (lua_State*);

/* the set a "signals" function returned; false when the value on top of
 * the stack is no set (the stack is left as it was) */
bool set_from_lua (lua_State*, int index, Set&);

} // namespace LuaSignal
