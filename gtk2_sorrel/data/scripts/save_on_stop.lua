sorrel {
	type = "EditorHook",
	name = "Save When the Transport Stops",
	author = "MartenZeta",
	description = [[Saves the session each time the transport stops after it was rolling, so that a take is never lost to a crash.]],
}

function signals ()
	return LuaSignal.Set ():add ({ [LuaSignal.TransportStateChange] = true })
end

function factory ()
	local was_rolling = false
	return function (signal, session)
		local rolling = Session:transport_rolling ()
		if was_rolling and not rolling and Session:dirty () then
			Session:save_state ("")
		end
		was_rolling = rolling
	end
end
