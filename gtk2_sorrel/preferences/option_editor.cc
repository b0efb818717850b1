/*
 * Builds and runs a settings window from rows that other code hands in. add_option finds or makes
 * the page for a slash-separated path, lets the row place itself at the foot of that page's table,
 * then has it read its value. A path leads both to a notebook page and to a tree row that stores
 * the page's box, so selecting the tree row turns the notebook to that page. Configuration changes
 * come in through parameter_changed and are passed to the rows of every page. The container and
 * window classes only arrange the same tree and notebook in different surroundings.
 */
#include "preferences/option_editor.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <gtkmm/alignment.h>
#include <gtkmm/frame.h>
#include <gtkmm/viewport.h>

#include "kiln/compose.h"
#include "kiln/file_utils.h"

#include "guikit/gtk_ui.h"

#include "config/i18n.h"

namespace {

Gtk::AttachOptions const expand_fill = Gtk::FILL | Gtk::EXPAND;

int
table_rows (Gtk::Table& t)
{
	return t.property_n_rows ();
}

} // namespace

// The table's present row count is the index of the next free row. With three rows and no note,
// the table grows to four and the widget takes row 3; with a note it grows to five and the note
// takes row 4. A new page starts with one row, so its row 0 stays empty.
void
OptionEditorComponent::add_widget_to_page (OptionEditorPage* p, Gtk::Widget* w)
{
	int const n = table_rows (p->table);
	int const m = _note.empty () ? 1 : 2;
	p->table.resize (n + m, 3);
	p->table.attach (*w, 1, 3, n, n + 1, expand_fill, expand_fill, 0, 0);
	maybe_add_note (p, n + 1);
}

void
OptionEditorComponent::add_widgets_to_page (OptionEditorPage* p, Gtk::Widget* wa, Gtk::Widget* wb, bool)
{
	int const n = table_rows (p->table);
	int const m = _note.empty () ? 1 : 2;
	p->table.resize (n + m, 3);
	p->table.attach (*wa, 1, 2, n, n + 1, Gtk::FILL, expand_fill, 0, 0);
	/* the control keeps its natural width, left in its cell */
	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1.0));
	a->add (*wb);
	p->table.attach (*a, 2, 3, n, n + 1, expand_fill, expand_fill, 0, 0);
	maybe_add_note (p, n + 1);
}

// Does nothing for an empty note. The caller has already counted the note's row and passes its
// index. The text is read as Pango markup, so a literal ampersand or less-than sign in a note has
// to come escaped.
void
OptionEditorComponent::maybe_add_note (OptionEditorPage* p, int n)
{
	if (_note.empty ()) {
		return;
	}
	Gtk::Label* l = Gtk::manage (Guikit::left_aligned_label (string_compose ("<i>%1</i>", _note)));
	l->set_use_markup (true);
	l->set_line_wrap (true);
	p->table.attach (*l, 1, 3, n, n + 1, expand_fill, expand_fill, 0, 0);
}

OptionEditorHeading::OptionEditorHeading (std::string const& h)
{
	_label = Gtk::manage (Guikit::left_aligned_label ("<b>" + h + "</b>"));
	_label->set_use_markup (true);
}

void
OptionEditorHeading::add_to_page (OptionEditorPage* p)
{
	// Spacer, title and note go on consecutive rows: from n = 5 they take rows 5, 6 and 7, and
	// without a note the table ends at seven rows.
	int const n = table_rows (p->table);
	int const m = _note.empty () ? 2 : 3;
	p->table.resize (n + m, 3);
	p->table.attach (*Gtk::manage (new Gtk::Label ("")), 0, 3, n, n + 1, expand_fill, expand_fill, 0, 0);
	p->table.attach (*_label, 0, 3, n + 1, n + 2, expand_fill, expand_fill, 0, 0);
	maybe_add_note (p, n + 2);
}

void
OptionEditorBlank::add_to_page (OptionEditorPage* p)
{
	int const n = table_rows (p->table);
	p->table.resize (n + 1, 3);
	p->table.attach (_dummy, 2, 3, n, n + 1, expand_fill, Gtk::SHRINK, 0, 0);
	_dummy.set_size_request (-1, 1);
	_dummy.show ();
}

OptionEditorPage::OptionEditorPage (Gtk::Notebook& n, std::string const& t)
	: box (false, 0)
	, table (1, 3)
{
	init ();
	box.pack_start (table, false, false);
	box.set_border_width (4);
	n.append_page (box, t);
}

OptionEditorPage::OptionEditorPage ()
	: box (false, 0)
	, table (1, 3)
{
	init ();
}

void
OptionEditorPage::init ()
{
	table.set_spacings (4);
	// Must follow set_spacings, which writes the same gap to all columns and would bring the 32
	// pixels after the indent column back to 4.
	table.set_col_spacing (0, 32);
}

OptionEditorMiniPage::OptionEditorMiniPage ()
{
	// The default page constructor leaves the table unpacked and joins no notebook, so the table
	// is packed here.
	box.pack_start (table, false, false);
	box.set_border_width (0);
}

void
OptionEditorMiniPage::add_to_page (OptionEditorPage* p)
{
	int const n = table_rows (p->table);
	int const m = _note.empty () ? 1 : 2;
	p->table.resize (n + m, 3);
	p->table.attach (box, 0, 3, n, n + 1, expand_fill, Gtk::SHRINK, 0, 0);
	maybe_add_note (p, n + 1);
}

Gtk::Widget&
OptionEditorMiniPage::tip_widget ()
{
	/* asked before the subclass filled the table: the page itself, not a
	 * read past an empty child list */
	if (table.children ().empty ()) {
		return box;
	}
	return *table.children ().front ().get_widget ();
}

OptionEditor::OptionEditor (Kiln::Configuration* c)
	: _config (c)
	, option_tree (Gtk::TreeStore::create (option_columns))
	, _treeview (option_tree)
{
	_notebook.set_show_tabs (false);
	_notebook.set_show_border (true);
	_notebook.set_name ("OptionsNotebook");

	Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
	Gtk::TreeViewColumn* col = Gtk::manage (new Gtk::TreeViewColumn ("", *r));
	col->add_attribute (r->property_text (), option_columns.name);
	_treeview.append_column (*col);
	_treeview.set_enable_search (true);
	_treeview.set_search_column (0);
	_treeview.set_name ("OptionsTreeView");
	_treeview.set_headers_visible (false);
	_treeview.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	_treeview.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &OptionEditor::treeview_row_selected));

	// The call goes to the virtual parameter_changed, so a subclass that overrides it gets the
	// keys first and has to pass them on to this class, or the rows stop following the
	// configuration.
	_config->ParameterChanged.connect (
		config_connection, invalidator (*this), [this] (std::string k) { parameter_changed (k); },
		Guikit::UI::instance ());
}

OptionEditor::~OptionEditor ()
{
	// Rows go before the page whose table holds their widgets. Each listed row is deleted here, so
	// a row may be added only once. OptionEditorPage has no virtual destructor, so the map may
	// hold only plain pages, as page_for makes them.
	for (auto& p : _pages) {
		for (OptionEditorComponent* c : p.second->components) {
			delete c;
		}
		delete p.second;
	}
}

void
OptionEditor::parameter_changed (std::string const& p)
{
	/* rows touch their widgets: from another thread that is a programming
	 * error, stopped here in every build rather than only with asserts on */
	if (!Guikit::UI::caller_is_ui_thread ()) {
		std::cerr << "OptionEditor::parameter_changed called outside the GUI thread" << std::endl;
		abort ();
	}
	for (auto& i : _pages) {
		for (OptionEditorComponent* c : i.second->components) {
			c->parameter_changed (p);
		}
	}
}

void
OptionEditor::treeview_row_selected ()
{
	Gtk::TreeIter i = _treeview.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	// A row made only as a parent in a path has no widget; selecting it leaves the notebook where
	// it is.
	Gtk::Widget* w = (*i)[option_columns.widget];
	if (w) {
		_notebook.set_current_page (_notebook.page_num (*w));
	}
}

// Walks down one level per piece of the path, comparing names exactly. For Editor/Snap with only
// Editor present, the first round finds Editor; the second appends Snap under it if create is set,
// or else returns an empty iterator. A row made here starts with no widget.
Gtk::TreeIter
OptionEditor::find_path_in_treemodel (std::string const& pn, bool create)
{
	std::vector<std::string> pieces;
	Kiln::split (pn, pieces, '/');

	Gtk::TreeModel::Children rows = option_tree->children ();
	Gtk::TreeIter found;
	bool top = true;
	for (std::string const& piece : pieces) {
		Gtk::TreeIter match;
		for (Gtk::TreeIter r = rows.begin (); r != rows.end (); ++r) {
			std::string const name = (*r)[option_columns.name];
			if (name == piece) {
				match = r;
				break;
			}
		}
		if (!match) {
			if (!create) {
				return Gtk::TreeIter ();
			}
			match = top ? option_tree->append () : option_tree->append (found->children ());
			(*match)[option_columns.name] = piece;
			(*match)[option_columns.widget] = nullptr;
		}
		found = match;
		rows = found->children ();
		top = false;
	}
	return found;
}

void
OptionEditor::add_path_to_treeview (std::string const& pn, Gtk::Widget& widget)
{
	// The view lets go of the store while rows are added. Attaching it again collapses the tree
	// and drops the selection, which is why the rows are expanded below and why a page is best
	// selected after the last one has been added.
	_treeview.set_model (Glib::RefPtr<Gtk::TreeStore> ());
	Gtk::TreeIter row = find_path_in_treemodel (pn, true);
	if (row) {
		(*row)[option_columns.widget] = &widget;
	}
	_treeview.set_model (option_tree);
	_treeview.expand_all ();
}

OptionEditorPage*
OptionEditor::page_for (std::string const& pn)
{
	auto i = _pages.find (pn);
	if (i != _pages.end ()) {
		return i->second;
	}
	OptionEditorPage* p = new OptionEditorPage (_notebook, pn);
	_pages[pn] = p;
	add_path_to_treeview (pn, p->box);
	return p;
}

void
OptionEditor::add_option (std::string const& pn, OptionEditorComponent* o)
{
	OptionEditorPage* p = page_for (pn);
	p->components.push_back (o);
	o->add_to_page (p);
	o->set_state_from_config ();
	/* the notebook shows only pages that are visible */
	p->box.show_all ();
}

void
OptionEditor::add_page (std::string const& pn, Gtk::Widget& w)
{
	OptionEditorPage* p = page_for (pn);
	p->box.pack_start (w, true, true, 0);
	p->box.show_all ();
}

void
OptionEditor::set_current_page (std::string const& p)
{
	Gtk::TreeIter row = find_path_in_treemodel (p);
	if (row) {
		_treeview.get_selection ()->select (row);
	}
}

OptionEditorContainer::OptionEditorContainer (Kiln::Configuration* c, std::string const&)
	: OptionEditor (c)
	, hpacker (false, 0)
	, page_height_limit (0)
{
	set_border_width (4);
	Gtk::Frame* f = Gtk::manage (new Gtk::Frame ());
	f->set_shadow_type (Gtk::SHADOW_OUT);
	f->set_border_width (0);
	f->add (treeview ());
	hpacker.pack_start (*f, false, false, 4);
	/* the notebook as tall as its tallest page, unless the screen is shorter */
	page_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	page_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	page_scroller.add (notebook ());
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (page_scroller.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
		/* a page that grows asks the window for room, not only the viewport */
		vp->set_resize_mode (Gtk::RESIZE_PARENT);
	}
	page_scroller.signal_size_request ().connect (
		sigc::mem_fun (*this, &OptionEditorContainer::page_scroller_size_request));
	hpacker.pack_start (page_scroller, false, false);
	pack_start (hpacker, true, true);
	show_all ();
}

void
OptionEditorContainer::set_page_height_limit (int h)
{
	if (h != page_height_limit) {
		page_height_limit = h;
		page_scroller.queue_resize ();
	}
}

void
OptionEditorContainer::page_scroller_size_request (Gtk::Requisition* r)
{
	// Runs after the scroller's own size request and replaces its height. Pages that need 900
	// pixels under a limit of 700 give 700; with a limit of 0 they give 900.
	int const pages = notebook ().size_request ().height;
	r->height = page_height_limit > 0 ? std::min (pages, page_height_limit) : pages;
}

OptionEditorWindow::OptionEditorWindow (Kiln::Configuration* c, std::string const& t)
	: OptionEditor (c)
	, SorrelWindow (t)
	, container (false, 0)
	, hpacker (false, 0)
{
	container.set_border_width (4);
	Gtk::Frame* f = Gtk::manage (new Gtk::Frame ());
	f->set_shadow_type (Gtk::SHADOW_OUT);
	f->set_border_width (0);
	f->add (treeview ());
	hpacker.pack_start (*f, false, false);
	hpacker.pack_start (notebook (), true, true, 4);
	container.pack_start (hpacker, true, true);
	hpacker.show_all ();
	container.show ();
	add (container);
}
