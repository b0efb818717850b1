/* The bounded string and table functions. The pattern matcher follows the
 * rules of Lua 5.3's patterns (classes, sets, the quantifiers, anchors,
 * captures, %b, %f and back references) and counts its steps; every
 * function here raises its errors with luaL_error, which leaves through
 * longjmp: only plain data lives in these frames, never an object with a
 * destructor. */
#include "sorrel/lua_bounded_library.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>

#include <lua5.3/lua.hpp>

namespace SORREL {

namespace {

/* a call's steps: a step is about as much work as one instruction */
struct Steps {
	lua_State* L;
	// Counts down so that step has one number to test against zero; the hook's settings are read
	// again in look.
	int left;  /* until the next look */
	// Goes on growing while no count hook is set, so a hook set in mid-call with a count this has
	// already reached is called at the next look.
	int since; /* since the hook was called */
};

/* a hook may be set while a call runs (the shell's Ctrl-C does it from a
 * signal handler): it is looked for at least this often */
int const look_period = 1024;

/* the interpreter's count hook, as if its count of instructions had run */
void
look (Steps& st)
{
	lua_State* L = st.L;
	lua_Hook const h = lua_gethook (L);
	int const count = lua_gethookcount (L);
	bool const counting = h && (lua_gethookmask (L) & LUA_MASKCOUNT) && count > 0;
	if (counting && st.since >= count) {
		st.since = 0;
		lua_Debug ar;
		memset (&ar, 0, sizeof (ar));
		ar.event = LUA_HOOKCOUNT;
		// Called directly, with only the event filled in. A hook that raises an error leaves the
		// library call by longjmp, which is how a call over its budget ends.
		h (L, &ar);
	}
	st.left = look_period;
	// Shortens the wait so that the hook is not called late. With a count of 1500 the first look
	// allows 1024 steps, the second 476, and the third finds 1500 steps and calls the hook.
	if (counting && count - st.since < st.left) {
		st.left = count - st.since > 0 ? count - st.since : 1;
	}
}

// Begins a call's count at zero. The look made here cannot call the hook, as no step has been
// taken; it works out the first interval.
void
start_steps (Steps& st, lua_State* L)
{
	st.L = L;
	st.since = 0;
	st.left = 0;
	look (st);
}

// Counts n steps before or after the work they stand for. It may not return, as the hook can raise
// an error, so callers hold nothing that needs releasing.
inline void
step (Steps& st, int n = 1)
{
	st.left -= n;
	st.since += n;
	if (st.left <= 0) {
		look (st);
	}
}

/* ---- patterns ---- */

char const esc = '%';
// The characters that keep find from searching for the text as it stands. ')' and ']' are not
// among them, so find takes a lone ")" literally, while match raises an error for it.
char const* const specials = "^$*+?.([%-";
/* as many as the library's own matcher holds */
int const max_captures = 32;
/* nested calls of the matcher a pattern may take */
int const max_depth = 200;
// Both marks are negative, as a closed capture's length is zero or more; one field thus holds the
// length and the state.
ptrdiff_t const cap_unfinished = -1;
ptrdiff_t const cap_position = -2;

// One call's matching state, shared by all the mutually recursive functions below. Its pointers go
// into strings owned by Lua, which must stay on the stack or in upvalues meanwhile.
struct Match {
	char const* src_init;
	char const* src_end;
	char const* p_end;
	lua_State* L;
	// nested calls of match still allowed, counted down
	int depth;
	// captures opened so far, closed or not; entries from this index on are stale
	int level;
	struct {
		char const* init;
		ptrdiff_t len;
	} capture[max_captures];
	Steps steps;
};

inline unsigned char
uc (char c)
{
	return (unsigned char) c;
}

// Sets what holds for the whole call. Level and depth are left unset, so restart must come before
// each match from a new starting place.
void
prepare (Match& m, lua_State* L, char const* s, size_t ls, char const* p, size_t lp)
{
	m.L = L;
	m.src_init = s;
	m.src_end = s + ls;
	m.p_end = p + lp;
	start_steps (m.steps, L);
}

// Clears the captures and the depth for another starting place. The steps are left alone: they add
// up over all the starting places of a call.
void
restart (Match& m)
{
	m.level = 0;
	m.depth = max_depth;
}

// The innermost capture still open. In "((a)b)" the first ')' closes index 1 and the second index
// 0, as index 1 has its length by then.
int
capture_to_close (Match& m)
{
	int level = m.level;
	for (level--; level >= 0; level--) {
		if (m.capture[level].len == cap_unfinished) {
			return level;
		}
	}
	return luaL_error (m.L, "invalid pattern capture");
}

// Turns the digit of a back reference into an index, '1' to 0. '%0', a capture not yet opened and
// one still open all raise an error.
int
check_capture (Match& m, int l)
{
	l -= '1';
	if (l < 0 || l >= m.level || m.capture[l].len == cap_unfinished) {
		return luaL_error (m.L, "invalid capture index %%%d", l + 1);
	}
	return l;
}

// Finds the end of the single item at p, just past it, where a quantifier may stand. luaL_error
// does not return, so the code after each check may count on it.
char const*
class_end (Match& m, char const* p)
{
	switch (*p++) {
	case esc:
		if (p == m.p_end) {
			luaL_error (m.L, "malformed pattern (ends with '%%')");
		}
		return p + 1;
	case '[':
		// The loop below steps over one character before it looks for ']', so a ']' right after
		// '[' or '[^' belongs to the set: "[]a]" holds ']' and 'a'.
		if (*p == '^') {
			p++;
		}
		/* look for a ']' */
		do {
			if (p == m.p_end) {
				luaL_error (m.L, "malformed pattern (missing ']')");
			}
			if (*(p++) == esc && p < m.p_end) {
				p++; /* skip escapes (e.g. '%]') */
			}
		} while (*p != ']');
		return p + 1;
	default:
		return p;
	}
}

// c must be a byte value from 0 to 255, as the ctype functions take no negative char; callers pass
// it through uc. An upper-case letter inverts its class, and a character that names no class
// stands for itself, as in '%.'.
bool
match_class (int c, int cl)
{
	bool res;
	switch (tolower (cl)) {
	case 'a':
		res = isalpha (c);
		break;
	case 'c':
		res = iscntrl (c);
		break;
	case 'd':
		res = isdigit (c);
		break;
	case 'g':
		res = isgraph (c);
		break;
	case 'l':
		res = islower (c);
		break;
	case 'p':
		res = ispunct (c);
		break;
	case 's':
		res = isspace (c);
		break;
	case 'u':
		res = isupper (c);
		break;
	case 'w':
		res = isalnum (c);
		break;
	case 'x':
		res = isxdigit (c);
		break;
	case 'z':
		res = c == 0; /* the library still takes it */
		break;
	default:
		return cl == c;
	}
	return isupper (cl) ? !res : res;
}

/* p at the '[' of a set, ec at its ']' */
bool
match_set (int c, char const* p, char const* ec)
{
	bool sig = true;
	if (*(p + 1) == '^') {
		sig = false;
		p++;
	}
	while (++p < ec) {
		if (*p == esc) {
			p++;
			if (match_class (c, uc (*p))) {
				return sig;
			}
		} else if (*(p + 1) == '-' && p + 2 < ec) {
			// Three characters are taken as a range only if the last lies before the closing ']';
			// in "[a-]" the '-' is therefore an ordinary member.
			p += 2;
			if (uc (*(p - 2)) <= c && c <= uc (*p)) {
				return sig;
			}
		} else if (uc (*p) == c) {
			return sig;
		}
	}
	return !sig;
}

// Tests one byte against the item from p to ep, without moving on. It is false at the end of the
// subject, which ends the loops of max_expand and min_expand.
bool
single_match (Match& m, char const* s, char const* p, char const* ep)
{
	if (s >= m.src_end) {
		return false;
	}
	int const c = uc (*s);
	switch (*p) {
	case '.':
		return true;
	case esc:
		return match_class (c, uc (*(p + 1)));
	case '[':
		return match_set (c, p, ep - 1);
	default:
		return uc (*p) == c;
	}
}

char const* match (Match& m, char const* s, char const* p);

char const*
match_balance (Match& m, char const* s, char const* p)
{
	if (p >= m.p_end - 1) {
		luaL_error (m.L, "malformed pattern (missing arguments to '%%b')");
	}
	if (s >= m.src_end || *s != *p) {
		return nullptr;
	}
	char const b = *p, e = *(p + 1);
	int cont = 1;
	while (++s < m.src_end) {
		step (m.steps);
		// The closing character is tested first, so a pair of equal ones, as in "%b''", ends at
		// the second. For "%b()" on "(a(b)c)" the count goes 1, 2, 1, 0 and the whole text
		// matches.
		if (*s == e) {
			if (--cont == 0) {
				return s + 1;
			}
		} else if (*s == b) {
			cont++;
		}
	}
	return nullptr;
}

// Takes as many repetitions as it can, then gives them back one at a time until the rest of the
// pattern, after the quantifier at ep, matches.
char const*
max_expand (Match& m, char const* s, char const* p, char const* ep)
{
	ptrdiff_t i = 0;
	while (single_match (m, s + i, p, ep)) {
		step (m.steps);
		i++;
	}
	/* try with the most repetitions, then one fewer each time */
	while (i >= 0) {
		char const* res = match (m, s + i, ep + 1);
		if (res) {
			return res;
		}
		i--;
	}
	return nullptr;
}

// Tries the rest of the pattern first and takes one more repetition only when that fails. It needs
// no step of its own, as each round calls match, which counts.
char const*
min_expand (Match& m, char const* s, char const* p, char const* ep)
{
	for (;;) {
		char const* res = match (m, s, ep + 1);
		if (res) {
			return res;
		}
		if (!single_match (m, s, p, ep)) {
			return nullptr;
		}
		s++;
	}
}

// Opens a capture and matches the rest of the pattern inside this call, so that a failure can take
// the capture back before the caller tries another way.
char const*
start_capture (Match& m, char const* s, char const* p, ptrdiff_t what)
{
	if (m.level >= max_captures) {
		luaL_error (m.L, "too many captures");
	}
	m.capture[m.level].init = s;
	m.capture[m.level].len = what;
	m.level++;
	char const* res = match (m, s, p);
	if (!res) {
		m.level--; /* undo the capture */
	}
	return res;
}

char const*
end_capture (Match& m, char const* s, char const* p)
{
	int const l = capture_to_close (m);
	m.capture[l].len = s - m.capture[l].init;
	char const* res = match (m, s, p);
	if (!res) {
		// Open again, so that another attempt with a different length before the ')' can close it
		// anew.
		m.capture[l].len = cap_unfinished;
	}
	return res;
}

char const*
match_capture (Match& m, char const* s, int l)
{
	l = check_capture (m, l);
	size_t const len = (size_t) m.capture[l].len;
	// Comparing long captures costs more than one step: 200 bytes count as 1 + 3.
	step (m.steps, 1 + (int) (len / 64));
	if ((size_t) (m.src_end - s) >= len && memcmp (m.capture[l].init, s, len) == 0) {
		return s + len;
	}
	return nullptr;
}

// Matches the pattern from p at s and returns the end of the match, or null. Plain items go round
// the loop; captures and quantifiers recurse for the rest of the pattern, and their result is
// final, so next stays false and the loop ends.
char const*
match (Match& m, char const* s, char const* p)
{
	// Bounds the C stack: 200 nested calls pass and the next raises an error. The count is given
	// back at the single exit below.
	if (m.depth-- == 0) {
		luaL_error (m.L, "pattern too complex");
	}
	for (;;) {
		step (m.steps);
		if (p == m.p_end) {
			break;
		}
		bool next = false; /* go on with the pattern at p from s */
		switch (*p) {
		case '(':
			s = *(p + 1) == ')' ? start_capture (m, s, p + 2, cap_position)
					    : start_capture (m, s, p + 1, cap_unfinished);
			break;
		case ')':
			s = end_capture (m, s, p + 1);
			break;
		case '$':
			// '$' is an anchor only as the pattern's last character; elsewhere it is matched as
			// itself.
			if (p + 1 != m.p_end) {
				goto plain;
			}
			s = s == m.src_end ? s : nullptr;
			break;
		case esc:
			switch (*(p + 1)) {
			case 'b':
				s = match_balance (m, s, p + 2);
				if (s) {
					p += 4;
					next = true;
				}
				break;
			case 'f': {
				p += 2;
				if (*p != '[') {
					luaL_error (m.L, "missing '[' after '%%f' in pattern");
				}
				char const* ep = class_end (m, p);
				// Both ends of the subject count as a zero byte: the start by this choice, the end
				// by the zero Lua keeps after a string. So "%f[%W]" matches after "cat". A
				// frontier consumes nothing, hence s stays.
				char const prev = s == m.src_init ? '\0' : *(s - 1);
				if (!match_set (uc (prev), p, ep - 1) && match_set (uc (*s), p, ep - 1)) {
					p = ep;
					next = true;
				} else {
					s = nullptr;
				}
				break;
			}
			case '0':
			case '1':
			case '2':
			case '3':
			case '4':
			case '5':
			case '6':
			case '7':
			case '8':
			case '9':
				s = match_capture (m, s, uc (*(p + 1)));
				if (s) {
					p += 2;
					next = true;
				}
				break;
			default:
				goto plain;
			}
			break;
		default:
		plain : {
			char const* ep = class_end (m, p);
			if (!single_match (m, s, p, ep)) {
				if (*ep == '*' || *ep == '?' || *ep == '-') {
					/* accepts none of it */
					p = ep + 1;
					next = true;
				} else {
					s = nullptr;
				}
				break;
			}
			switch (*ep) {
			case '?': {
				char const* res = match (m, s + 1, ep + 1);
				if (res) {
					s = res;
				} else {
					p = ep + 1;
					next = true;
				}
				break;
			}
			case '+':
				// The item has already matched once at s, which is the one repetition '+'
				// requires; max_expand may then take none.
				s = max_expand (m, s + 1, p, ep);
				break;
			case '*':
				s = max_expand (m, s, p, ep);
				break;
			case '-':
				s = min_expand (m, s, p, ep);
				break;
			default:
				s++;
				p = ep;
				next = true;
				break;
			}
			break;
		}
		}
		if (!next) {
			break;
		}
	}
	m.depth++;
	return s;
}

// Index 0 without any capture in the pattern means the whole match, so "%1" works in a replacement
// for a pattern without captures; a higher index raises an error.
void
push_one_capture (Match& m, int i, char const* s, char const* e)
{
	if (i >= m.level) {
		if (i == 0) {
			lua_pushlstring (m.L, s, (size_t) (e - s)); /* the whole match */
		} else {
			luaL_error (m.L, "invalid capture index %%%d", i + 1);
		}
		return;
	}
	ptrdiff_t const l = m.capture[i].len;
	if (l == cap_unfinished) {
		luaL_error (m.L, "unfinished capture");
	}
	if (l == cap_position) {
		lua_pushinteger (m.L, (m.capture[i].init - m.src_init) + 1);
	} else {
		lua_pushlstring (m.L, m.capture[i].init, (size_t) l);
	}
}

int
push_captures (Match& m, char const* s, char const* e)
{
	// find passes a null s, as it has pushed the positions itself: without captures nothing is
	// added. The others get the whole match instead.
	int const n = (m.level == 0 && s) ? 1 : m.level;
	luaL_checkstack (m.L, n, "too many captures");
	for (int i = 0; i < n; i++) {
		push_one_capture (m, i, s, e);
	}
	return n;
}

bool
no_specials (char const* p, size_t l)
{
	for (size_t i = 0; i < l; ++i) {
		// The zero byte must be left out, as strchr finds the string's own terminator and would
		// report it as special.
		if (p[i] && strchr (specials, p[i])) {
			return false;
		}
	}
	return true;
}

// Leaps with memchr from one first byte to the next and compares the rest there, a step for each
// candidate. An empty text is found at s at once, which also keeps lp - 1 from wrapping below.
char const*
find_plain (Steps& st, char const* s, size_t ls, char const* p, size_t lp)
{
	if (lp == 0) {
		return s;
	}
	if (lp > ls) {
		return nullptr;
	}
	char const* const last = s + (ls - lp);
	for (char const* at = s; at <= last;) {
		char const* first = (char const*) memchr (at, *p, (size_t) (last - at) + 1);
		if (!first) {
			return nullptr;
		}
		step (st, 1 + (int) (lp / 64));
		if (memcmp (first + 1, p + 1, lp - 1) == 0) {
			return first;
		}
		at = first + 1;
	}
	return nullptr;
}

// A negative position counts from the end: -3 in a string of 5 gives 3. One before the start gives
// 0, which the caller raises to 1.
lua_Integer
relative_position (lua_Integer pos, size_t len)
{
	if (pos >= 0) {
		return pos;
	}
	// Negated as unsigned, since the smallest lua_Integer has no positive counterpart.
	if (0u - (size_t) pos > len) {
		return 0;
	}
	return (lua_Integer) len + pos + 1;
}

int
find_or_match (lua_State* L, bool find)
{
	size_t ls, lp;
	char const* s = luaL_checklstring (L, 1, &ls);
	char const* p = luaL_checklstring (L, 2, &lp);
	lua_Integer init = relative_position (luaL_optinteger (L, 3, 1), ls);
	if (init < 1) {
		init = 1;
	} else if (init > (lua_Integer) ls + 1) {
		lua_pushnil (L);
		return 1;
	}
	if (find && (lua_toboolean (L, 4) || no_specials (p, lp))) {
		Steps st;
		start_steps (st, L);
		char const* at = find_plain (st, s + init - 1, ls - (size_t) init + 1, p, lp);
		if (at) {
			lua_pushinteger (L, (at - s) + 1);
			lua_pushinteger (L, (at - s) + (lua_Integer) lp);
			return 2;
		}
	} else {
		Match m;
		char const* s1 = s + init - 1;
		// An anchored pattern is tried at one place only. Otherwise the loop also tries the very
		// end of the subject, where an empty match is still possible.
		bool const anchor = *p == '^';
		if (anchor) {
			p++;
			lp--;
		}
		prepare (m, L, s, ls, p, lp);
		do {
			restart (m);
			char const* res = match (m, s1, p);
			if (res) {
				if (find) {
					lua_pushinteger (L, (s1 - s) + 1);
					lua_pushinteger (L, res - s);
					return push_captures (m, nullptr, nullptr) + 2;
				}
				return push_captures (m, s1, res);
			}
		} while (s1++ < m.src_end && !anchor);
	}
	lua_pushnil (L);
	return 1;
}

int
bounded_find (lua_State* L)
{
	return find_or_match (L, true);
}

int
bounded_match (lua_State* L)
{
	return find_or_match (L, false);
}

/* where an iteration of gmatch goes on, kept with it */
struct GmatchPlace {
	size_t src;
	ptrdiff_t last_match; /* -1: none yet */
};

// The iterator. For "%a*" on "ab" the first call matches to offset 2; the next finds an empty
// match there, equal to last_match, and ends instead of giving an extra "".
int
gmatch_step (lua_State* L)
{
	size_t ls, lp;
	char const* s = lua_tolstring (L, lua_upvalueindex (1), &ls);
	char const* p = lua_tolstring (L, lua_upvalueindex (2), &lp);
	GmatchPlace* g = static_cast<GmatchPlace*> (lua_touserdata (L, lua_upvalueindex (3)));
	Match m;
	prepare (m, L, s, ls, p, lp);
	for (char const* src = s + g->src; src <= m.src_end; src++) {
		restart (m);
		char const* e = match (m, src, p);
		/* not an empty match where the last one ended */
		if (e && (g->last_match < 0 || e != s + g->last_match)) {
			g->src = (size_t) (e - s);
			g->last_match = e - s;
			return push_captures (m, src, e);
		}
	}
	// Past the end, so that further calls find nothing either.
	g->src = ls + 1;
	return 0;
}

// Packs both strings and the place into a closure, which keeps them alive between calls. '^' gets
// no treatment as an anchor here or in gmatch_step, so it matches itself.
int
bounded_gmatch (lua_State* L)
{
	luaL_checkstring (L, 1);
	luaL_checkstring (L, 2);
	// Drops extra arguments, as the closure takes exactly the top three values as its upvalues.
	lua_settop (L, 2);
	GmatchPlace* g = static_cast<GmatchPlace*> (lua_newuserdata (L, sizeof (GmatchPlace)));
	g->src = 0;
	g->last_match = -1;
	lua_pushcclosure (L, gmatch_step, 3);
	return 1;
}

void
add_replacement_text (Match& m, luaL_Buffer* b, char const* s, char const* e)
{
	size_t l;
	lua_State* L = m.L;
	char const* news = lua_tolstring (L, 3, &l);
	for (size_t i = 0; i < l; i++) {
		if (news[i] != esc) {
			luaL_addchar (b, news[i]);
			continue;
		}
		i++; /* the escape */
		// After a '%' at the very end this reads the string's terminating zero, which is neither a
		// digit nor '%' and so raises the error.
		if (!isdigit (uc (news[i]))) {
			if (news[i] != esc) {
				luaL_error (L, "invalid use of '%c' in replacement string", esc);
			}
			luaL_addchar (b, news[i]);
		} else if (news[i] == '0') {
			luaL_addlstring (b, s, (size_t) (e - s));
		} else {
			push_one_capture (m, news[i] - '1', s, e);
			// A position capture is a number, so it is made text; the original is then removed
			// from below, as luaL_addvalue takes just the top value.
			luaL_tolstring (L, -1, nullptr);
			lua_remove (L, -2);
			luaL_addvalue (b);
		}
	}
}

// Adds what replaces one match. A function gets all captures, a table is asked for the first;
// either way one value is left on top of the stack for luaL_addvalue.
void
add_replacement (Match& m, luaL_Buffer* b, char const* s, char const* e, int tr)
{
	lua_State* L = m.L;
	switch (tr) {
	case LUA_TFUNCTION: {
		lua_pushvalue (L, 3);
		int const n = push_captures (m, s, e);
		lua_call (L, n, 1);
		break;
	}
	case LUA_TTABLE:
		push_one_capture (m, 0, s, e);
		lua_gettable (L, 3);
		break;
	default:
		add_replacement_text (m, b, s, e);
		return;
	}
	if (!lua_toboolean (L, -1)) {
		/* nil or false: the text stays as it was */
		lua_pop (L, 1);
		lua_pushlstring (L, s, (size_t) (e - s));
	} else if (!lua_isstring (L, -1)) {
		luaL_error (L, "invalid replacement value (a %s)", luaL_typename (L, -1));
	}
	luaL_addvalue (b);
}

int
bounded_gsub (lua_State* L)
{
	size_t srcl, lp;
	char const* src = luaL_checklstring (L, 1, &srcl);
	char const* p = luaL_checklstring (L, 2, &lp);
	char const* last_match = nullptr;
	int const tr = lua_type (L, 3);
	// By default one more than the length, as a match may start at each byte and at the end:
	// replacing "" by "-" in "abc" makes four, "-a-b-c-".
	lua_Integer const max_s = luaL_optinteger (L, 4, (lua_Integer) srcl + 1);
	bool const anchor = *p == '^';
	lua_Integer n = 0;
	luaL_argcheck (L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
		       "string/function/table expected");
	luaL_Buffer b;
	luaL_buffinit (L, &b);
	if (anchor) {
		p++;
		lp--;
	}
	Match m;
	prepare (m, L, src, srcl, p, lp);
	while (n < max_s) {
		restart (m);
		char const* e = match (m, src, p);
		if (e && e != last_match) {
			n++;
			add_replacement (m, &b, src, e, tr);
			src = last_match = e;
		} else if (src < m.src_end) {
			luaL_addchar (&b, *src++);
		} else {
			break;
		}
		if (anchor) {
			break;
		}
	}
	luaL_addlstring (&b, src, (size_t) (m.src_end - src));
	luaL_pushresult (&b);
	lua_pushinteger (L, n);
	return 2;
}

/* ---- repetition and concatenation ---- */

/* bytes copied between two steps: the time of a few instructions, so
 * that a loop of small repetitions meets the memory cap before the
 * budget, as it did when the call was one step */
size_t const bytes_a_step = 4096;
/* the longest string these make, as the library's own */
size_t const max_size = (size_t) INT_MAX;

/* a copy in pieces, a step for each so many bytes */
char*
copy_counted (Steps& st, char* to, char const* from, size_t n)
{
	while (n) {
		size_t const k = n < 65536 ? n : 65536;
		memcpy (to, from, k);
		to += k;
		from += k;
		n -= k;
		// A full piece of 65536 bytes counts 16 steps, one of under 4096 none.
		step (st, (int) (k / bytes_a_step));
	}
	return to;
}

int
bounded_rep (lua_State* L)
{
	size_t l, lsep;
	char const* s = luaL_checklstring (L, 1, &l);
	lua_Integer const n = luaL_checkinteger (L, 2);
	char const* sep = luaL_optlstring (L, 3, "", &lsep);
	if (n <= 0) {
		lua_pushliteral (L, "");
		return 1;
	}
	// Divides rather than multiplies, so the test cannot overflow; once it is passed, the total
	// below stays within max_size.
	if (l + lsep < l || l + lsep > max_size / (size_t) n) {
		return luaL_error (L, "resulting string too large");
	}
	size_t const total = (size_t) n * l + (size_t) (n - 1) * lsep;
	luaL_Buffer b;
	char* p = luaL_buffinitsize (L, &b, total);
	Steps st;
	start_steps (st, L);
	/* one piece and its separator, then what is written copied after
	 * itself: the text repeats with their length, and the last copy
	 * stops short of a separator after the last piece */
	size_t const unit = l + lsep;
	size_t written = 0;
	if (unit > 0) {
		memcpy (p, s, l);
		// With a single repetition the buffer has no room for a separator.
		if (n > 1) {
			memcpy (p + l, sep, lsep);
		}
		written = n > 1 ? unit : l;
	}
	while (written < total) {
		// Never more than is already written, so source and target do not overlap. For "ab" with
		// "," three times the total is 8: 3 bytes are laid down, then 3 and 2 are copied.
		size_t const k = written < total - written ? written : total - written;
		copy_counted (st, p + written, p, k);
		written += k;
	}
	luaL_pushresultsize (&b, total);
	return 1;
}

// Leaves the value it read on the stack, so n, the metatable's depth once the key is pushed, must
// grow by one with each call.
bool
has_field (lua_State* L, char const* key, int n)
{
	lua_pushstring (L, key);
	return lua_rawget (L, -n) != LUA_TNIL;
}

/* a table, or something with the metamethods reading one needs */
void
check_readable_table (lua_State* L, int arg)
{
	if (lua_type (L, arg) == LUA_TTABLE) {
		return;
	}
	int n = 1;
	if (lua_getmetatable (L, arg) && has_field (L, "__index", ++n) && has_field (L, "__len", ++n)) {
		lua_pop (L, n);
		return;
	}
	luaL_checktype (L, arg, LUA_TTABLE); /* raises */
}

void
add_field (lua_State* L, luaL_Buffer* b, lua_Integer i)
{
	lua_geti (L, 1, i);
	if (!lua_isstring (L, -1)) {
		luaL_error (L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename (L, -1), (int) i);
	}
	luaL_addvalue (b);
}

int
bounded_concat (lua_State* L)
{
	check_readable_table (L, 1);
	lua_Integer last = luaL_len (L, 1);
	size_t lsep;
	char const* sep = luaL_optlstring (L, 2, "", &lsep);
	lua_Integer i = luaL_optinteger (L, 3, 1);
	last = luaL_optinteger (L, 4, last);
	luaL_Buffer b;
	luaL_buffinit (L, &b);
	Steps st;
	start_steps (st, L);
	// Stops before the last element, which is added below without a separator. This also keeps i
	// from passing the largest integer, and an empty range gives "".
	for (; i < last; i++) {
		add_field (L, &b, i);
		luaL_addlstring (&b, sep, lsep);
		step (st, 1 + (int) (lsep / bytes_a_step));
	}
	if (i == last) {
		add_field (L, &b, i);
	}
	luaL_pushresult (&b);
	return 1;
}

// Leaves things as they are when the library is not loaded as a global table.
void
replace (lua_State* L, char const* library, char const* name, lua_CFunction f)
{
	if (lua_getglobal (L, library) == LUA_TTABLE) {
		lua_pushcfunction (L, f);
		lua_setfield (L, -2, name);
	}
	lua_pop (L, 1);
}

} // namespace

// To be called once the string and table libraries are open and before scripts run, as a script's
// own reference to an old function would stay. Method calls such as s:find are covered too, since
// strings look up their methods in the same string table.
void
bound_library_calls (lua_State* L)
{
	replace (L, "string", "find", &bounded_find);
	replace (L, "string", "match", &bounded_match);
	replace (L, "string", "gmatch", &bounded_gmatch);
	replace (L, "string", "gsub", &bounded_gsub);
	replace (L, "string", "rep", &bounded_rep);
	replace (L, "table", "concat", &bounded_concat);
}

} // namespace SORREL
