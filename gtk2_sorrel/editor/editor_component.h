/* EditorComponent: base of the parts of the editor window the editor
 * builds and owns (side-panel lists, group tabs, session overview), which
 * reach the editor through it. Does not own the editor.
 */
#pragma once

class Editor;

class EditorComponent
{
public:
	explicit EditorComponent (Editor* e)
		: _editor (e)
	{
	}
	virtual ~EditorComponent () {}

protected:
	Editor* _editor;
};
