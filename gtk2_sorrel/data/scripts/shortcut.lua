sorrel {
	type = "EditorAction",
	name = "Shortcut",
	author = "MartenZeta",
	description = [[Runs one of the program's actions from an action button: give the action's group and its name, as the menus' actions are called (for example "Transport" and "ToggleRoll", or "Editor" and "zoom-to-session").]],
}

function action_params ()
	return {
		["group"] = { title = "Action group", default = "Editor" },
		["action"] = { title = "Action name", default = "zoom-to-session" },
	}
end

function factory (args) return function ()
	Editor:access_action (args["group"], args["action"])
end end
