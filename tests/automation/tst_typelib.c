/* A host written in C walks the component's type library: it loads the
 * library file, asks its loader for the description, and checks every member
 * against the published table. It knows nothing but the standard binary
 * layouts below and the entry points it finds with dlsym. */

#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* These typedefs give the Automation scalar types fixed widths, so the structures below can match
   the component's layouts byte for byte without any platform header. */
typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef uint16_t WORD;
typedef uint16_t VARTYPE;
typedef int32_t MEMBERID;
typedef uint32_t HREFTYPE;
/* Every string crossing the boundary is made of 16-bit units; widen turns ASCII into them and text
   turns them back. */
typedef uint16_t OLECHAR;
typedef OLECHAR *BSTR;

/* The fields add up to 16 bytes with no padding, which lets sameGuid compare two identifiers with
   a plain memcmp. */
typedef struct {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;

/* The tag sits first with three reserved words after it, then a union as wide as its two-pointer
   member; roundTrip reads iVal or bstrVal according to the tag that Invoke sets. */
typedef struct {
    VARTYPE vt;
    WORD r1, r2, r3;
    union {
        int64_t llVal;
        int32_t lVal;
        int16_t iVal;
        float fltVal;
        BSTR bstrVal;
        void *byref;
        struct {
            void *a, *b;
        } rec;
    };
} VARIANT;

/* Arguments come first, then the ids of any named arguments, then the two counts; roundTrip sends
   one argument named DISPID_PROPERTYPUT for a put and an empty set for a get. */
typedef struct {
    VARIANT *rgvarg;
    MEMBERID *rgdispidNamedArgs;
    unsigned cArgs;
    unsigned cNamedArgs;
} DISPPARAMS;

/* When vt is VT_PTR the union points to the pointee's description, and when it is VT_USERDEFINED
   it holds a handle that GetRefTypeInfo resolves; typeMatches depends on both readings. */
typedef struct TYPEDESC {
    union {
        struct TYPEDESC *lptdesc;
        HREFTYPE hreftype;
    };
    VARTYPE vt;
} TYPEDESC;

/* This pairs a type with its parameter flags; checkVtableSide reads wParamFlags to find the out
   and retval result. */
typedef struct {
    TYPEDESC tdesc;
    struct {
        void *pparamdescex;
        uint16_t wParamFlags;
    } paramdesc;
} ELEMDESC;

/* The component fills this in through GetTypeAttr, and each one obtained must go back through
   ReleaseTypeAttr on the same type information. */
typedef struct {
    GUID guid;
    uint32_t lcid;
    uint32_t dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    OLECHAR *lpstrSchema;
    ULONG cbSizeInstance;
    int32_t typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
    struct {
        uintptr_t dwReserved;
        uint16_t wIDLFlags;
    } idldescType;
} TYPEATTR;

/* oVft is the byte offset of the member's vtable slot, and lprgelemdescParam holds cParams
   entries; each description is handed back with ReleaseFuncDesc. */
typedef struct {
    MEMBERID memid;
    int32_t *lprgscode;
    ELEMDESC *lprgelemdescParam;
    int32_t funckind;
    int32_t invkind;
    int32_t callconv;
    int16_t cParams;
    int16_t cParamsOpt;
    int16_t oVft;
    int16_t cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
} FUNCDESC;

/* For a constant such as an enumeration value, lpvarValue carries the value, which
   checkDisplayType reads as a VT_I4. */
typedef struct {
    MEMBERID memid;
    OLECHAR *lpstrSchema;
    VARIANT *lpvarValue;
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    int32_t varkind;
} VARDESC;

/* main reads this through GetLibAttr and hands it back with ReleaseTLibAttr right after reading
   the guid, version and locale. */
typedef struct {
    GUID guid;
    uint32_t lcid;
    int32_t syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
} TLIBATTR;

/* These forward declarations let each vtable take its own object as the first argument. */
typedef struct ITypeInfo ITypeInfo;
typedef struct ITypeLib ITypeLib;

/* Calls are made by slot position, so this order must match the component's table exactly; a
   reordered or missing entry would call a different function with the wrong arguments. */
struct ITypeInfoVtbl {
    HRESULT (*QueryInterface)(ITypeInfo *, const GUID *, void **);
    ULONG (*AddRef)(ITypeInfo *);
    ULONG (*Release)(ITypeInfo *);
    HRESULT (*GetTypeAttr)(ITypeInfo *, TYPEATTR **);
    HRESULT (*GetTypeComp)(ITypeInfo *, void **);
    HRESULT (*GetFuncDesc)(ITypeInfo *, unsigned, FUNCDESC **);
    HRESULT (*GetVarDesc)(ITypeInfo *, unsigned, VARDESC **);
    HRESULT (*GetNames)(ITypeInfo *, MEMBERID, BSTR *, unsigned, unsigned *);
    HRESULT (*GetRefTypeOfImplType)(ITypeInfo *, unsigned, HREFTYPE *);
    HRESULT (*GetImplTypeFlags)(ITypeInfo *, unsigned, int *);
    HRESULT (*GetIDsOfNames)(ITypeInfo *, OLECHAR **, unsigned, MEMBERID *);
    HRESULT(*Invoke)
    (ITypeInfo *, void *, MEMBERID, WORD, DISPPARAMS *, VARIANT *, void *, unsigned *);
    HRESULT (*GetDocumentation)(ITypeInfo *, MEMBERID, BSTR *, BSTR *, uint32_t *, BSTR *);
    HRESULT (*GetDllEntry)(ITypeInfo *, MEMBERID, int32_t, BSTR *, BSTR *, WORD *);
    HRESULT (*GetRefTypeInfo)(ITypeInfo *, HREFTYPE, ITypeInfo **);
    HRESULT (*AddressOfMember)(ITypeInfo *, MEMBERID, int32_t, void **);
    HRESULT (*CreateInstance)(ITypeInfo *, void *, const GUID *, void **);
    HRESULT (*GetMops)(ITypeInfo *, MEMBERID, BSTR *);
    HRESULT (*GetContainingTypeLib)(ITypeInfo *, ITypeLib **, unsigned *);
    void (*ReleaseTypeAttr)(ITypeInfo *, TYPEATTR *);
    void (*ReleaseFuncDesc)(ITypeInfo *, FUNCDESC *);
    void (*ReleaseVarDesc)(ITypeInfo *, VARDESC *);
};
/* From the host's side an object is just a pointer to its function table, and every call passes
   the object back in. */
struct ITypeInfo {
    const struct ITypeInfoVtbl *v;
};

/* The same positional rule applies here: GetTypeInfoCount sits fourth and returns its count
   directly, with no HRESULT. */
struct ITypeLibVtbl {
    HRESULT (*QueryInterface)(ITypeLib *, const GUID *, void **);
    ULONG (*AddRef)(ITypeLib *);
    ULONG (*Release)(ITypeLib *);
    unsigned (*GetTypeInfoCount)(ITypeLib *);
    HRESULT (*GetTypeInfo)(ITypeLib *, unsigned, ITypeInfo **);
    HRESULT (*GetTypeInfoType)(ITypeLib *, unsigned, int32_t *);
    HRESULT (*GetTypeInfoOfGuid)(ITypeLib *, const GUID *, ITypeInfo **);
    HRESULT (*GetLibAttr)(ITypeLib *, TLIBATTR **);
    HRESULT (*GetTypeComp)(ITypeLib *, void **);
    HRESULT (*GetDocumentation)(ITypeLib *, int, BSTR *, BSTR *, uint32_t *, BSTR *);
    HRESULT (*IsName)(ITypeLib *, OLECHAR *, ULONG, int32_t *);
    HRESULT (*FindName)(ITypeLib *, OLECHAR *, ULONG, ITypeInfo **, MEMBERID *, uint16_t *);
    void (*ReleaseTLibAttr)(ITypeLib *, TLIBATTR *);
};
struct ITypeLib {
    const struct ITypeLibVtbl *v;
};

typedef struct IDispatch IDispatch;
/* Only the first five slots are declared; because slots are found by position, declaring a prefix
   is enough as long as nothing calls past it. */
struct IDispatchVtbl {
    HRESULT (*QueryInterface)(IDispatch *, const GUID *, void **);
    ULONG (*AddRef)(IDispatch *);
    ULONG (*Release)(IDispatch *);
    HRESULT (*GetTypeInfoCount)(IDispatch *, unsigned *);
    HRESULT (*GetTypeInfo)(IDispatch *, unsigned, uint32_t, ITypeInfo **);
    /* GetIDsOfNames and Invoke are reached through the type information. */
};
struct IDispatch {
    const struct IDispatchVtbl *v;
};

typedef struct IClassFactory IClassFactory;
/* This is used once, in create: DllGetClassObject hands it out, CreateInstance makes the object,
   and the factory is released at once. */
struct IClassFactoryVtbl {
    HRESULT (*QueryInterface)(IClassFactory *, const GUID *, void **);
    ULONG (*AddRef)(IClassFactory *);
    ULONG (*Release)(IClassFactory *);
    HRESULT (*CreateInstance)(IClassFactory *, void *, const GUID *, void **);
    HRESULT (*LockServer)(IClassFactory *, int32_t);
};
struct IClassFactory {
    const struct IClassFactoryVtbl *v;
};

/* These values must agree with the numbering that the component writes into typekind, funckind,
   invkind and varkind, since they are compared directly. */
enum { TKIND_ENUM = 0, TKIND_INTERFACE = 3, TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };
enum { FUNC_PUREVIRTUAL = 1, FUNC_DISPATCH = 4 };
enum { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4 };
enum { VAR_CONST = 2 };
/* These codes are compared both with TYPEDESC.vt in the descriptions and with VARIANT.vt in values
   that Invoke returns. */
enum {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_USERDEFINED = 29
};
/* These are bit masks, tested with & against wTypeFlags, the implementation-type flags and
   wParamFlags. */
#define TYPEFLAG_FCANCREATE 0x2
#define TYPEFLAG_FHIDDEN 0x10
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FNONEXTENSIBLE 0x80
#define TYPEFLAG_FOLEAUTOMATION 0x100
#define IMPLTYPEFLAG_FDEFAULT 1
#define PARAMFLAG_FOUT 0x2
#define PARAMFLAG_FRETVAL 0x8
#define DISPATCH_PROPERTYGET 2
#define DISPATCH_PROPERTYPUT 4
/* DISPID_PROPERTYPUT names the value argument of a put, and MEMBERID_NIL asks GetDocumentation
   about the type or library itself rather than one of its members. */
#define DISPID_PROPERTYPUT (-3)
#define MEMBERID_NIL (-1)
/* Failure codes have the high bit set, so they are negative as int32_t; the checks compare exact
   codes, not just the sign. */
#define E_NOTIMPL ((HRESULT)0x80004001)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)
#define S_OK 0

/* IID_IClassFactory is passed to DllGetClassObject, the other two interface ids serve the
   QueryInterface checks in main, and LIBID is compared with the library's own guid. */
static const GUID IID_IUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID IID_IClassFactory = {1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID IID_ITypeInfo = {0x00020401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID LIBID = {
    0xEB5E86BF, 0xA2F7, 0x4906, {0xB2, 0xC3, 0xFE, 0xC4, 0xB9, 0x45, 0x77, 0x3F}};

/* main fills these four through dlsym and stops if any one is missing; text relies on
   pSysFreeString, so nothing can run before that point. */
static HRESULT (*pLoadTypeLib)(const OLECHAR *, ITypeLib **);
static HRESULT (*pDllGetClassObject)(const GUID *, const GUID *, void **);
static void (*pSysFreeString)(BSTR);
static BSTR (*pSysAllocString)(const OLECHAR *);

/* Each failing CHECK adds one here; main returns 1 if the count is nonzero after the listing phase
   and again at the end. */
static int failures;
/* The condition is evaluated once, and a failure prints the file, line, condition text and a
   printf-style message without stopping, so code that follows must guard against nulls itself; the
   do-while makes the macro a single statement that works under an unbraced if/else, as in
   roundTrip. */
#define CHECK(cond, ...)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ++failures;                                                                            \
            fprintf(stderr, "%s:%d: %s: ", __FILE__, __LINE__, #cond);                             \
            fprintf(stderr, __VA_ARGS__);                                                          \
            fputc('\n', stderr);                                                                   \
        }                                                                                          \
    } while (0)

/* ASCII text of a BSTR, freed. */
static const char *text(BSTR b) {
    /* Eight rotating buffers keep up to eight results alive at once, for example the two typeName
       calls inside one CHECK in checkInterface; the ninth call reuses the first buffer. */
    static char buf[8][128];
    static int next;
    char *out = buf[next++ % 8];
    size_t i = 0;
    /* At most 127 units are copied, stopping at a NUL or at once for a null b, which yields an
       empty string; the cast keeps only the low 8 bits, so "Depth" comes back as five characters
       plus the terminator. */
    for (; b && b[i] && i + 1 < sizeof buf[0]; ++i)
        out[i] = (char)b[i];
    out[i] = 0;
    /* text owns its argument: the BSTR is freed after copying, so the caller must neither use it
       nor free it again. */
    pSysFreeString(b);
    return out;
}

/* The terminating NUL is copied too, so out must hold strlen(s)+1 units; the callers pass arrays
   of 8 to 1024 units. */
static void widen(const char *s, OLECHAR *out) {
    while ((*out++ = (OLECHAR)*s++))
        ;
}

/* The other three outputs are NULL because they are not wanted; the HRESULT is ignored, so a
   failed lookup leaves name NULL and gives back an empty string. */
static const char *typeName(ITypeInfo *t) {
    BSTR name = NULL;
    t->v->GetDocumentation(t, MEMBERID_NIL, &name, NULL, NULL, NULL);
    return text(name);
}

static int sameGuid(const GUID *a, const GUID *b) {
    return memcmp(a, b, sizeof(GUID)) == 0;
}

/* One row of the published table: the member's operation, in vtable order. */
struct Row {
    const char *name;
    /* A property's get and put share one id, so a row is identified by id and invkind together;
       Interval has two rows with 0x68030001. */
    int invkind;
    MEMBERID id;
    VARTYPE param; /* VT_EMPTY: no parameter */
    /* A nonzero value means the parameter must be VT_PTR to the param type, not the type itself. */
    int paramByRef;
    VARTYPE result; /* VT_VOID: nothing returned */
};

/* Row r must sit at vtable slot 7+r, so this order is checked; there are 15 rows, which is where
   (7 + 15) in checkVtableSide comes from, and kOvix[5] (flgStart's get) is the getter passed to
   checkVtableSide. */
static const struct Row kOvix[] = {
    {"HelpFile", INVOKE_PROPERTYPUT, 0x68030008, VT_BSTR, 1, VT_VOID},
    {"ConfigFormHelpID", INVOKE_PROPERTYPUT, 0x68030007, VT_I2, 1, VT_VOID},
    {"OpenFormHelpID", INVOKE_PROPERTYPUT, 0x68030006, VT_I2, 1, VT_VOID},
    {"DisplayFormHelpID", INVOKE_PROPERTYPUT, 0x68030005, VT_I2, 1, VT_VOID},
    {"TimeGraphFormHelpID", INVOKE_PROPERTYPUT, 0x68030004, VT_I2, 1, VT_VOID},
    {"flgStart", INVOKE_PROPERTYGET, 0x68030003, VT_EMPTY, 0, VT_BOOL},
    {"AppRequest", INVOKE_PROPERTYPUT, 0x68030002, VT_BOOL, 1, VT_VOID},
    {"Interval", INVOKE_PROPERTYGET, 0x68030001, VT_EMPTY, 0, VT_I2},
    {"Interval", INVOKE_PROPERTYPUT, 0x68030001, VT_I2, 1, VT_VOID},
    {"DataArrayUpbound", INVOKE_PROPERTYGET, 0x68030000, VT_EMPTY, 0, VT_I2},
    {"OvixConnection", INVOKE_FUNC, 0x60030009, VT_EMPTY, 0, VT_VOID},
    {"GetRTData", INVOKE_FUNC, 0x6003000A, VT_EMPTY, 0, VT_VARIANT},
    {"LangID", INVOKE_PROPERTYPUT, 0x6803000B, VT_I4, 1, VT_VOID},
    {"MakeConnection", INVOKE_FUNC, 0x6003000C, VT_USERDEFINED, 1, VT_VOID},
    {"Disconnect", INVOKE_FUNC, 0x6003000D, VT_EMPTY, 0, VT_VOID},
};

/* Every data property has a get and a put, and each put takes its value directly, with paramByRef
   0. */
static const struct Row kData[] = {
    {"value", INVOKE_PROPERTYPUT, 0x68030003, VT_VARIANT, 0, VT_VOID},
    {"value", INVOKE_PROPERTYGET, 0x68030003, VT_EMPTY, 0, VT_VARIANT},
    {"unit", INVOKE_PROPERTYPUT, 0x68030002, VT_BSTR, 0, VT_VOID},
    {"unit", INVOKE_PROPERTYGET, 0x68030002, VT_EMPTY, 0, VT_BSTR},
    {"UnitCF", INVOKE_PROPERTYPUT, 0x68030001, VT_R4, 0, VT_VOID},
    {"UnitCF", INVOKE_PROPERTYGET, 0x68030001, VT_EMPTY, 0, VT_R4},
    {"name", INVOKE_PROPERTYPUT, 0x68030000, VT_BSTR, 0, VT_VOID},
    {"name", INVOKE_PROPERTYGET, 0x68030000, VT_EMPTY, 0, VT_BSTR},
};

/* The enumeration a MakeConnection parameter refers to. */
static void checkDisplayType(ITypeInfo *owner, HREFTYPE href) {
    /* The type is resolved through the owner, because a reference handle only has meaning inside
       the type information that issued it. */
    ITypeInfo *e = NULL;
    CHECK(owner->v->GetRefTypeInfo(owner, href, &e) == S_OK && e, "no type behind the parameter");
    if (!e) return;
    TYPEATTR *a = NULL;
    e->v->GetTypeAttr(e, &a);
    CHECK(a->typekind == TKIND_ENUM && a->cVars == 2, "kind %d, %d values", a->typekind, a->cVars);
    CHECK(!strcmp(typeName(e), "DisplayType"), "enum named otherwise");
    static const struct {
        const char *name;
        int32_t value;
    } values[] = {{"DisplayMonitor", 0}, {"NonDisplay", 1}};
    /* The loop is bounded by both cVars and 2, so a type with extra values is still reported by
       the check above without reading past the values table. */
    for (unsigned i = 0; i < a->cVars && i < 2; ++i) {
        VARDESC *d = NULL;
        CHECK(e->v->GetVarDesc(e, i, &d) == S_OK && d, "value %u", i);
        if (!d) continue;
        /* Each value must be a constant holding a VT_I4 that equals its table entry, for example
           index 1 holding NonDisplay = 1. */
        CHECK(d->varkind == VAR_CONST && d->lpvarValue && d->lpvarValue->vt == VT_I4 &&
                  d->lpvarValue->lVal == values[i].value,
              "value %u is not the constant %d", i, values[i].value);
        CHECK(d->elemdescVar.tdesc.vt == VT_I4, "32-bit enumeration expected");
        BSTR name = NULL;
        unsigned n = 0;
        /* There is room for one name, so only the constant's own name comes back. */
        e->v->GetNames(e, d->memid, &name, 1, &n);
        CHECK(n == 1 && !strcmp(text(name), values[i].name), "value %u misnamed", i);
        /* Each description is released inside the loop, and then the attributes and the reference
           from GetRefTypeInfo. */
        e->v->ReleaseVarDesc(e, d);
    }
    e->v->ReleaseTypeAttr(e, a);
    e->v->Release(e);
}

/* The parameter or result type of a row, through one level of reference. */
static int typeMatches(ITypeInfo *t, const TYPEDESC *d, VARTYPE want, int byRef) {
    /* With byRef, exactly one VT_PTR level is stripped: MakeConnection's parameter is VT_PTR to
       VT_USERDEFINED and passes, while a pointer to a pointer fails the test below. */
    if (byRef) {
        if (d->vt != VT_PTR || !d->lptdesc) return 0;
        d = d->lptdesc;
    }
    if (d->vt != want) return 0;
    /* checkDisplayType records its own failures, so this function returns 1 even when the
       referenced enumeration is wrong. */
    if (want == VT_USERDEFINED) checkDisplayType(t, d->hreftype);
    return 1;
}

/* Every row is found in the dispatch view with its DISPID, kind, slot and
 * types; nothing else is there. */
static void checkInterface(ITypeInfo *t, const char *name, const struct Row *rows, unsigned count) {
    TYPEATTR *a = NULL;
    CHECK(t->v->GetTypeAttr(t, &a) == S_OK && a, "%s: no attributes", name);
    if (!a) return;
    /* typeName runs twice here, and each result lands in its own buffer, so the message stays
       readable. */
    CHECK(!strcmp(typeName(t), name), "%s named %s", name, typeName(t));
    CHECK(a->typekind == TKIND_DISPATCH, "%s: kind %d", name, a->typekind);
    CHECK(a->lcid == 0x409, "%s: locale 0x%x", name, a->lcid);
    /* All three flags must be set and the type must not be creatable; only the coclasses carry
       TYPEFLAG_FCANCREATE. */
    const WORD flags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE;
    CHECK((a->wTypeFlags & flags) == flags && !(a->wTypeFlags & TYPEFLAG_FCANCREATE),
          "%s: flags 0x%x", name, a->wTypeFlags);
    CHECK(a->cFuncs == count, "%s: %u functions, %u expected", name, a->cFuncs, count);
    /* There is one counter per table row; the tables have 15 and 8 rows, well within 32. */
    int seen[32] = {0};
    for (unsigned i = 0; i < a->cFuncs; ++i) {
        FUNCDESC *f = NULL;
        CHECK(t->v->GetFuncDesc(t, i, &f) == S_OK && f, "%s: function %u", name, i);
        if (!f) continue;
        /* The scan keeps the last row whose id and invkind both match; -1 means the member is not
           in the table. */
        int row = -1;
        for (unsigned r = 0; r < count; ++r)
            if (rows[r].id == f->memid && rows[r].invkind == f->invkind) row = (int)r;
        CHECK(row >= 0, "%s: unexpected member 0x%08X kind %d", name, f->memid, f->invkind);
        if (row < 0) {
            t->v->ReleaseFuncDesc(t, f);
            continue;
        }
        const struct Row *r = &rows[row];
        ++seen[row];
        CHECK(f->funckind == FUNC_DISPATCH, "%s.%s: function kind %d", name, r->name, f->funckind);
        /* The vtable slot follows the table's order after IUnknown and IDispatch. */
        CHECK(f->oVft == (int)((7 + row) * sizeof(void *)), "%s.%s: slot offset %d", name, r->name,
              f->oVft);
        /* Every row has either no parameter or one, so params is 0 or 1. */
        const int params = r->param != VT_EMPTY;
        CHECK(f->cParams == params, "%s.%s: %d parameters", name, r->name, f->cParams);
        /* The parameter array is read only when the description really has one entry. */
        if (params && f->cParams == 1)
            CHECK(typeMatches(t, &f->lprgelemdescParam[0].tdesc, r->param, r->paramByRef),
                  "%s.%s: parameter type %u", name, r->name, f->lprgelemdescParam[0].tdesc.vt);
        /* A dispatch-view get returns its value directly, so the result is never by reference
           here. */
        CHECK(typeMatches(t, &f->elemdescFunc.tdesc, r->result, 0), "%s.%s: result type %u", name,
              r->name, f->elemdescFunc.tdesc.vt);
        /* Two slots hold the member's name and, when there is one, its parameter's name. */
        BSTR names[2] = {NULL, NULL};
        unsigned n = 0;
        CHECK(t->v->GetNames(t, f->memid, names, 2, &n) == S_OK && n >= 1, "%s.%s: no names", name,
              r->name);
        const char *first = text(names[0]);
        /* The second name is passed to text only so that it gets freed; its text is not used. */
        text(names[1]);
        CHECK(!strcmp(first, r->name), "%s: 0x%08X named %s, not %s", name, f->memid, first,
              r->name);
        t->v->ReleaseFuncDesc(t, f);
    }
    /* A count of 0 means the member is missing and 2 means it is listed twice; each row must
       appear exactly once. */
    for (unsigned r = 0; r < count; ++r)
        CHECK(seen[r] == 1, "%s.%s (kind %d) listed %d times", name, rows[r].name, rows[r].invkind,
              seen[r]);
    t->v->ReleaseTypeAttr(t, a);
}

/* The vtable side of a dual interface: results come back through a last
 * out-parameter and every call returns an HRESULT. */
static void checkVtableSide(ITypeInfo *dispatchView, const struct Row *getter) {
    /* Index -1 asks a dual dispatch view for its paired vtable interface. */
    HREFTYPE href = 0;
    CHECK(dispatchView->v->GetRefTypeOfImplType(dispatchView, (unsigned)-1, &href) == S_OK,
          "no vtable side");
    ITypeInfo *t = NULL;
    dispatchView->v->GetRefTypeInfo(dispatchView, href, &t);
    CHECK(t != NULL, "vtable side not reachable");
    if (!t) return;
    TYPEATTR *a = NULL;
    t->v->GetTypeAttr(t, &a);
    CHECK(a->typekind == TKIND_INTERFACE, "vtable side of kind %d", a->typekind);
    CHECK(a->lcid == 0x409, "vtable side: locale 0x%x", a->lcid);
    /* The table has 7 inherited slots plus one per kOvix row, which is 176 bytes with 8-byte
       pointers. */
    CHECK(a->cbSizeVft == (7 + 15) * sizeof(void *), "vtable of %u bytes", a->cbSizeVft);
    int found = 0;
    for (unsigned i = 0; i < a->cFuncs; ++i) {
        FUNCDESC *f = NULL;
        t->v->GetFuncDesc(t, i, &f);
        /* On the vtable side every function is pure virtual and returns an HRESULT, whatever it
           yields to a dispatch caller. */
        CHECK(f->funckind == FUNC_PUREVIRTUAL && f->elemdescFunc.tdesc.vt == VT_HRESULT,
              "function %u: kind %d, returns %u", i, f->funckind, f->elemdescFunc.tdesc.vt);
        /* For flgStart's get, the VT_BOOL result must come back as the single parameter: a pointer
           to VT_BOOL flagged both out and retval. */
        if (f->memid == getter->id && f->invkind == getter->invkind) {
            found = 1;
            const ELEMDESC *out = &f->lprgelemdescParam[f->cParams - 1];
            CHECK(f->cParams == 1 && out->tdesc.vt == VT_PTR &&
                      out->tdesc.lptdesc->vt == getter->result &&
                      (out->paramdesc.wParamFlags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)) ==
                          (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL),
                  "%s: result not an out-parameter", getter->name);
        }
        t->v->ReleaseFuncDesc(t, f);
    }
    CHECK(found, "%s missing on the vtable side", getter->name);
    t->v->ReleaseTypeAttr(t, a);
    t->v->Release(t);
}

/* A coclass: creatable, with the named interface as its default. */
static ITypeInfo *checkClass(ITypeLib *lib, unsigned index, const char *iface) {
    /* The caller receives the default interface's type information with a reference it must
       release; main does so at the end. */
    ITypeInfo *c = NULL;
    lib->v->GetTypeInfo(lib, index, &c);
    TYPEATTR *a = NULL;
    c->v->GetTypeAttr(c, &a);
    CHECK(a->wTypeFlags & TYPEFLAG_FCANCREATE, "%s not creatable", typeName(c));
    CHECK(a->lcid == 0x409, "%s: locale 0x%x", typeName(c), a->lcid);
    /* Exactly one interface is expected, and its flags must equal IMPLTYPEFLAG_FDEFAULT alone. */
    CHECK(a->cImplTypes == 1, "%u interfaces", a->cImplTypes);
    HREFTYPE href = 0;
    int flags = 0;
    ITypeInfo *i = NULL;
    CHECK(c->v->GetRefTypeOfImplType(c, 0, &href) == S_OK, "no default interface");
    CHECK(c->v->GetImplTypeFlags(c, 0, &flags) == S_OK && flags == IMPLTYPEFLAG_FDEFAULT,
          "interface flags %d", flags);
    c->v->GetRefTypeInfo(c, href, &i);
    CHECK(i && !strcmp(typeName(i), iface), "default interface is not %s", iface);
    c->v->ReleaseTypeAttr(c, a);
    /* The class's own reference is dropped here while i is handed on. */
    c->v->Release(c);
    return i;
}

/* An object of a class, created through the class object the entry point
 * serves, asked for its own type information. */
static IDispatch *create(ITypeLib *lib, const char *className, ITypeInfo **own) {
    *own = NULL;
    /* A linear search by name releases each entry that does not match, so after the loop c holds
       either the match or NULL. */
    ITypeInfo *c = NULL, *i = NULL;
    for (unsigned k = 0; k < lib->v->GetTypeInfoCount(lib); ++k) {
        lib->v->GetTypeInfo(lib, k, &c);
        if (!strcmp(typeName(c), className)) break;
        c->v->Release(c);
        c = NULL;
    }
    /* An unknown class name returns NULL and leaves *own NULL. */
    if (!c) return NULL;
    TYPEATTR *ca = NULL, *ia = NULL;
    HREFTYPE href = 0;
    /* The class guid selects the class object, and the default interface's guid is the interface
       requested from it. */
    c->v->GetTypeAttr(c, &ca);
    c->v->GetRefTypeOfImplType(c, 0, &href);
    c->v->GetRefTypeInfo(c, href, &i);
    i->v->GetTypeAttr(i, &ia);
    IClassFactory *factory = NULL;
    IDispatch *object = NULL;
    CHECK(pDllGetClassObject(&ca->guid, &IID_IClassFactory, (void **)&factory) == S_OK,
          "no class object for %s", className);
    if (factory) {
        /* The object asked for through the dual interface is stored as an IDispatch, since the
           dual interface's first seven slots are the IDispatch ones. */
        CHECK(factory->v->CreateInstance(factory, NULL, &ia->guid, (void **)&object) == S_OK,
              "cannot create %s", className);
        factory->v->Release(factory);
    }
    if (object) {
        unsigned count = 0;
        CHECK(object->v->GetTypeInfoCount(object, &count) == S_OK && count == 1,
              "%s: %u type infos", className, count);
        /* The sentinel value proves that the failing call clears its output. */
        ITypeInfo *none = (ITypeInfo *)1;
        /* There is only one type information, so index 1 must be rejected with DISP_E_BADINDEX. */
        CHECK(object->v->GetTypeInfo(object, 1, 0x409, &none) == DISP_E_BADINDEX && !none,
              "%s: second type info", className);
        /* The caller owns the reference placed in *own. */
        CHECK(object->v->GetTypeInfo(object, 0, 0x409, own) == S_OK && *own, "%s: no type info",
              className);
    }
    /* Attributes and references taken here are released here, while the object itself goes to the
       caller. */
    i->v->ReleaseTypeAttr(i, ia);
    c->v->ReleaseTypeAttr(c, ca);
    i->v->Release(i);
    c->v->Release(c);
    return object;
}

/* A property put and get through the type information's Invoke. */
static void roundTrip(ITypeInfo *t, IDispatch *object, const char *member, VARIANT in,
                      VARTYPE outType) {
    OLECHAR wide[64];
    widen(member, wide);
    OLECHAR *names[] = {wide};
    MEMBERID id = 0;
    /* GetIDsOfNames ignores letter case, which is why main can pass "NAME" and "interval". */
    CHECK(t->v->GetIDsOfNames(t, names, 1, &id) == S_OK, "%s unknown", member);
    MEMBERID put = DISPID_PROPERTYPUT;
    /* The single argument is named DISPID_PROPERTYPUT, as a property put requires. */
    DISPPARAMS params = {&in, &put, 1, 1};
    unsigned argErr = 0;
    CHECK(t->v->Invoke(t, object, id, DISPATCH_PROPERTYPUT, &params, NULL, NULL, &argErr) == S_OK,
          "%s: put refused", member);
    DISPPARAMS none = {NULL, NULL, 0, 0};
    VARIANT out;
    /* out is zeroed, so if Invoke sets nothing its tag stays VT_EMPTY and the type check fails. */
    memset(&out, 0, sizeof out);
    CHECK(t->v->Invoke(t, object, id, DISPATCH_PROPERTYGET, &none, &out, NULL, &argErr) == S_OK,
          "%s: get refused", member);
    CHECK(out.vt == outType, "%s: got type %u", member, out.vt);
    /* The only caller passing VT_BSTR stores "Depth", and text frees the returned string. */
    if (outType == VT_BSTR)
        CHECK(!strcmp(text(out.bstrVal), "Depth"), "%s: text did not come back", member);
    else
        CHECK(out.iVal == in.iVal, "%s: %d came back as %d", member, in.iVal, out.iVal);
}

int main(void) {
    /* OVIX_COMPONENT is the component's path, supplied at build time; RTLD_LOCAL keeps its symbols
       private, so they are reached only through dlsym on h. */
    void *h = dlopen(OVIX_COMPONENT, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    pLoadTypeLib = (HRESULT(*)(const OLECHAR *, ITypeLib **))dlsym(h, "LoadTypeLib");
    pDllGetClassObject =
        (HRESULT(*)(const GUID *, const GUID *, void **))dlsym(h, "DllGetClassObject");
    pSysFreeString = (void (*)(BSTR))dlsym(h, "SysFreeString");
    pSysAllocString = (BSTR(*)(const OLECHAR *))dlsym(h, "SysAllocString");
    /* Every later step calls through these pointers, so all four must be present. */
    if (!pLoadTypeLib || !pDllGetClassObject || !pSysFreeString || !pSysAllocString) {
        fprintf(stderr, "entry points missing\n");
        return 1;
    }

    OLECHAR path[1024], other[64];
    widen(OVIX_COMPONENT, path);
    widen("/usr/lib/other.so", other);
    ITypeLib *lib = NULL;
    /* The loader must refuse any path other than its own component's and leave lib NULL. */
    CHECK(pLoadTypeLib(other, &lib) != S_OK && !lib, "another file's library was loaded");
    CHECK(pLoadTypeLib(path, &lib) == S_OK && lib, "no type library");
    if (!lib) return 1;

    TLIBATTR *la = NULL;
    CHECK(lib->v->GetLibAttr(lib, &la) == S_OK, "no library attributes");
    CHECK(sameGuid(&la->guid, &LIBID), "library identity");
    CHECK(la->wMajorVerNum == 43 && la->wMinorVerNum == 2, "version %u.%u", la->wMajorVerNum,
          la->wMinorVerNum);
    CHECK(la->lcid == 0x409, "locale 0x%x", la->lcid);
    lib->v->ReleaseTLibAttr(lib, la);
    BSTR libName = NULL;
    /* Index -1 asks for the library's own name rather than a type's. */
    lib->v->GetDocumentation(lib, -1, &libName, NULL, NULL, NULL);
    CHECK(!strcmp(text(libName), "qorRTStrDll"), "library name");

    /* The listed types: two classes, their interfaces and the enumeration. */
    static const struct {
        const char *name;
        int kind;
    } listed[] = {{"iOvix", TKIND_COCLASS},
                  {"cData", TKIND_COCLASS},
                  {"_iOvix", TKIND_DISPATCH},
                  {"_cData", TKIND_DISPATCH},
                  {"DisplayType", TKIND_ENUM}};
    const unsigned count = lib->v->GetTypeInfoCount(lib);
    CHECK(count == 5, "%u types", count);
    /* A -1 marks a listed type that has not been found yet. */
    int index[5] = {-1, -1, -1, -1, -1};
    for (unsigned k = 0; k < count; ++k) {
        BSTR name = NULL;
        int32_t kind = -1;
        CHECK(lib->v->GetDocumentation(lib, (int)k, &name, NULL, NULL, NULL) == S_OK, "type %u", k);
        lib->v->GetTypeInfoType(lib, k, &kind);
        const char *n = text(name);
        /* Types are matched by name wherever they appear, and each match also has its kind
           checked. */
        for (unsigned w = 0; w < 5; ++w)
            if (!strcmp(n, listed[w].name)) {
                index[w] = (int)k;
                CHECK(kind == listed[w].kind, "%s of kind %d", n, kind);
            }
    }
    for (unsigned w = 0; w < 5; ++w)
        CHECK(index[w] >= 0, "%s not listed", listed[w].name);
    /* The checks that follow use index[] as positions, so they do not run once the listing has
       failed. */
    if (failures) return 1;

    ITypeInfo *ovixIface = checkClass(lib, (unsigned)index[0], "_iOvix");
    ITypeInfo *dataIface = checkClass(lib, (unsigned)index[1], "_cData");
    checkInterface(ovixIface, "_iOvix", kOvix, sizeof kOvix / sizeof kOvix[0]);
    checkInterface(dataIface, "_cData", kData, sizeof kData / sizeof kData[0]);
    /* kOvix[5] is flgStart's get, the row whose result must move into an out-parameter on the
       vtable side. */
    checkVtableSide(ovixIface, &kOvix[5]);

    /* Each object answers for its own interface only. */
    void *p = NULL;
    /* Type information must answer for ITypeInfo and the library for IUnknown, but the library
       must refuse ITypeInfo and reset p from its sentinel. */
    CHECK(ovixIface->v->QueryInterface(ovixIface, &IID_ITypeInfo, &p) == S_OK && p, "ITypeInfo");
    if (p) ((ITypeInfo *)p)->v->Release((ITypeInfo *)p);
    p = NULL;
    CHECK(lib->v->QueryInterface(lib, &IID_IUnknown, &p) == S_OK && p, "IUnknown");
    if (p) ((ITypeLib *)p)->v->Release((ITypeLib *)p);
    p = (void *)1;
    CHECK(lib->v->QueryInterface(lib, &IID_ITypeInfo, &p) != S_OK && !p, "library as ITypeInfo");

    /* The library lists LangID first. */
    FUNCDESC *first = NULL;
    /* Position 0 must hold LangID, row 12 in kOvix, so the library's listing order differs from
       the table's vtable order. */
    ovixIface->v->GetFuncDesc(ovixIface, 0, &first);
    CHECK(first && first->memid == 0x6803000B, "first listed 0x%08X", first ? first->memid : 0);
    ovixIface->v->ReleaseFuncDesc(ovixIface, first);

    /* Names bind to DISPIDs, parameters to their position, in any letter case. */
    OLECHAR member[32], param[32];
    /* Lower-case member and upper-case parameter names must still bind, and a parameter's id is
       its position, so mtype maps to 0. */
    widen("makeconnection", member);
    widen("MTYPE", param);
    OLECHAR *names[] = {member, param};
    MEMBERID ids[2] = {0, 0};
    CHECK(ovixIface->v->GetIDsOfNames(ovixIface, names, 2, ids) == S_OK && ids[0] == 0x6003000C &&
              ids[1] == 0,
          "MakeConnection mtype -> 0x%08X %d", ids[0], ids[1]);

    /* What is not implemented says so and hands back nothing. */
    void *comp = (void *)1;
    /* Both calls must return E_NOTIMPL and clear the sentinel they were given. */
    CHECK(ovixIface->v->GetTypeComp(ovixIface, &comp) == E_NOTIMPL && !comp, "GetTypeComp");
    void *address = (void *)1;
    CHECK(ovixIface->v->AddressOfMember(ovixIface, 0x6003000D, INVOKE_FUNC, &address) ==
                  E_NOTIMPL &&
              !address,
          "AddressOfMember");

    /* The objects describe themselves with the same library. */
    ITypeInfo *own = NULL;
    /* own receives the object's description of itself, released below together with the object. */
    IDispatch *data = create(lib, "cData", &own);
    CHECK(data && own, "cData made no description of itself");
    if (data && own) {
        CHECK(!strcmp(typeName(own), "_cData"), "cData describes %s", typeName(own));
        ITypeLib *containing = NULL;
        unsigned at = 99;
        /* at starts at a sentinel and must come back as _cData's listed position, index[3]. */
        CHECK(own->v->GetContainingTypeLib(own, &containing, &at) == S_OK &&
                  at == (unsigned)index[3],
              "containing library, index %u", at);
        if (containing) {
            TLIBATTR *ca = NULL;
            containing->v->GetLibAttr(containing, &ca);
            CHECK(sameGuid(&ca->guid, &LIBID), "another library");
            containing->v->ReleaseTLibAttr(containing, ca);
            containing->v->Release(containing);
        }
        VARIANT v;
        memset(&v, 0, sizeof v);
        OLECHAR depth[8];
        widen("Depth", depth);
        v.vt = VT_BSTR;
        /* The VARIANT goes to roundTrip by value, so only the pointer is copied; the string is
           freed here after the call. */
        v.bstrVal = pSysAllocString(depth);
        roundTrip(own, data, "NAME", v, VT_BSTR);
        pSysFreeString(v.bstrVal);
        own->v->Release(own);
        data->v->Release(data);
    }
    /* own is reused, since the previous description was released above. */
    IDispatch *ovix = create(lib, "iOvix", &own);
    CHECK(ovix && own, "iOvix made no description of itself");
    if (ovix && own) {
        CHECK(!strcmp(typeName(own), "_iOvix"), "iOvix describes %s", typeName(own));
        VARIANT v;
        memset(&v, 0, sizeof v);
        v.vt = VT_I2;
        v.iVal = 17;
        roundTrip(own, ovix, "interval", v, VT_I2);
        own->v->Release(own);
        ovix->v->Release(ovix);
    }

    /* These release the references that checkClass handed out. */
    ovixIface->v->Release(ovixIface);
    dataIface->v->Release(dataIface);
    /* A count of zero means every reference taken on the library has been given back. */
    CHECK(lib->v->Release(lib) == 0, "references left on the library");
    if (failures) {
        fprintf(stderr, "%d failures\n", failures);
        return 1;
    }
    printf("type library: every member, DISPID and type found\n");
    return 0;
}
