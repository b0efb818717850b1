/* CursorContext: one entry on the editor canvas's cursor stack, for as
 * long as its last holder keeps it. Released on top it pops the stack;
 * released below the top it leaves a hole that a later pop skips.
 * GUI thread only.
 */
#pragma once

#include <stddef.h>

#include <boost/shared_ptr.hpp>

#include <gdkmm/cursor.h>

class PublicEditor;

class CursorContext
{
public:
	typedef boost::shared_ptr<CursorContext> Handle;

	CursorContext (PublicEditor&, Gdk::Cursor*);
	~CursorContext ();

	static Handle create (PublicEditor&, Gdk::Cursor*);
	/* the entry shows that cursor from now on (at once when on top) */
	void change (Gdk::Cursor*);
	/* changes the handle's context, or gives it a new one */
	static void set (Handle*, PublicEditor&, Gdk::Cursor*);

	/* the stack entry; no_entry when nothing was pushed */
	size_t index () const { return _index; }
	static constexpr size_t no_entry = size_t (-1);

private:
	CursorContext (CursorContext const&) = delete;
	CursorContext& operator= (CursorContext const&) = delete;

	PublicEditor& _editor;
	size_t _index;
};
