// The COLLADA importer: walks one parsed document and builds the model
// layer's elements from it. It lives for one import only; what it made is
// handed to the container through its four lists.
//
// The document is outside data. Every number and name list is split on runs
// of white space (space, tab, CR, LF), so the result does not depend on how
// the writer broke its lines; numbers are read without the process locale.
// A "count" larger than the document itself is refused before anything is
// allocated for it, and the whole import stores at most a fixed number of
// values for each of the document's bytes (StateMaps::Spend). Numbers that
// are NaN or infinite are kept as read; one line counts them.
//
// Configuration read: none.
#pragma once

#include <tinyxml.h>

#include <cstdint>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/math.h"
#include "base/str.h"
#include "core/model/container_file.h"
#include "core/render/renderer.h"
#include "core/render/vertexset.h"

namespace CV52 {

class T3dEffect;
class TEffect;
struct TAnimationChannel;
class TBone;
class TSkeleton;
class TTexture;

class TDAEModelParser {
 public:
  // One drawable piece: a mesh, its material (the primitive's symbol, or the
  // material a scene binds to it), the skeleton root of a skin instance and
  // the scene node that instances it.
  struct TMeshMaterialData {
    TMeshMaterialData(std::shared_ptr<TMesh> mesh, const str& material) : mMesh(std::move(mesh)), mMaterial(material) {}
    std::shared_ptr<TMesh> mMesh;
    str mMaterial;
    str mSkeletonRoot;
    str mNodeId;
  };

  // Element access into one stored array: element (i, j) is the value at
  // mOffset + i * mStride + mParams[j]. An accessor over an empty array
  // answers the default value for every element, and so does any (i, j) the
  // accessor does not cover.
  template <class T>
  class ArrayAccessor {
   public:
    ArrayAccessor() = default;
    // Reads "count", "stride", "offset" and the "param" children; a stride
    // of 0 becomes 1.
    ArrayAccessor(const TiXmlElement* accessor, const std::vector<T>* array);

    const T& Get(uint32_t i, uint32_t j) const {
      static const T kDefault{};
      if (!mData || i >= mCount || j >= mParams.size()) return kDefault;
      const uint64_t at = mOffset + static_cast<uint64_t>(i) * mStride + mParams[j];
      return at < mData->size() ? (*mData)[at] : kDefault;
    }
    // The array index one past the last value an element reads; 0 without
    // elements. Compared with the array's size to refuse an accessor that
    // reaches past it.
    uint64_t End() const;

    const std::vector<T>* mData = nullptr;
    uint32_t mCount = 0;
    uint32_t mOffset = 0;
    uint32_t mStride = 0;
    std::vector<uint32_t> mParams;
  };

  // The arrays and accessors read from the document's sources. Arrays are
  // stored once by id and never move, so accessors point into them.
  struct StateMaps {
    std::map<str, std::vector<int32_t>> mIntArrays;
    std::map<str, std::vector<float>> mFloatArrays;
    std::map<str, std::vector<str>> mStringArrays;
    std::map<str, ArrayAccessor<float>> mFloatAccessors;
    std::map<str, ArrayAccessor<int32_t>> mIntAccessors;
    std::map<str, ArrayAccessor<str>> mStringAccessors;
    str mCurrentId;
    std::vector<int32_t>* mCurrentInts = nullptr;
    std::vector<float>* mCurrentFloats = nullptr;
    std::vector<str>* mCurrentStrings = nullptr;

    // The document's name for log lines, and its size in bytes: no count
    // read from it may exceed that.
    str mFileName;
    uint64_t mCountLimit = 0;
    // The numbers read that are NaN or infinite (or beyond a float's
    // range), each element's counted once however often it is read.
    uint64_t mNonFinite = 0;
    std::set<const TiXmlElement*> mNonFiniteElements;
    void CountNonFinite(const TiXmlElement* element, const float* values, size_t count);

    // Each reads one array element into the maps (an id met before is
    // reused, not read again) and makes it the current array. A count over
    // the limit fails with one log line and stores nothing. A name array
    // with fewer names than its count fails too.
    bool AddFloatArray(const TiXmlElement* element, float factor);
    bool AddIntArray(const TiXmlElement* element);
    bool AddStringArray(const TiXmlElement* element);
    // Stores the accessor of a source under the source's id. Fails when the
    // accessor names no stored array (or its own source without a current
    // array), reaches past its array or counts past the limit.
    bool AddSource(const TiXmlElement* source);
    // True when `count` may be allocated for; else one log line naming the
    // file and what was counted.
    bool CheckCount(uint64_t count, const char* what) const;
    // Charges `values` to the import's budget: every array value, index and
    // name the import stores is charged, padding included, and so is every
    // copy it makes of what a reference names (a channel's keys, a skinned
    // mesh, an instance's pieces, a model), so that however a document
    // repeats its counts and references (many primitives each padded to the
    // largest count allowed, each merging its own vertices) the values it
    // makes stay within kValuesPerByte for each of its bytes. Past that the
    // element is refused with one log line and nothing is stored for it.
    bool Spend(uint64_t values, const char* what);
    static constexpr uint64_t kValuesPerByte = 4;
    // What a scene piece, a model's part or a copied bone is charged: each
    // holds handles, names and a matrix, some sixteen values' worth.
    static constexpr uint64_t kValuesPerPiece = 16;
    uint64_t mValuesSpent = 0;

   private:
    void SetCurrent(const str& id, std::vector<int32_t>* ints, std::vector<float>* floats, std::vector<str>* strings);
  };

  // A merge key of one index group: position, normal (or colour) and
  // texture-coordinate index; an input the primitive lacks gives kMissing.
  struct ThreeInts {
    static constexpr int32_t kMissing = INT32_MIN;
    int32_t mPosition = kMissing;
    int32_t mOther = kMissing;
    int32_t mTexture = kMissing;
    bool operator<(const ThreeInts& o) const {
      if (mPosition != o.mPosition) return mPosition < o.mPosition;
      if (mOther != o.mOther) return mOther < o.mOther;
      return mTexture < o.mTexture;
    }
  };
  // An input of a primitive: the accessor its source names (or none) and
  // its position inside an index group.
  struct SInputBinding {
    const ArrayAccessor<float>* mAccessor = nullptr;
    uint32_t mOffset = 0;
  };
  // A mesh's vertex map: the vertices built from each document position
  // index, in creation order. One list of vertices ordered by position
  // (eight bytes a vertex), not a list for every position: the skin import
  // reads it, and a big mesh has tens of thousands of positions.
  class TVertexMap {
   public:
    // The map of vertices 0 to n - 1, vertex v made from positions[v].
    void Assign(const std::vector<uint32_t>& positions);
    // The vertices made from `position`, in creation order; empty for none.
    std::span<const uint32_t> Find(uint32_t position) const;
    bool empty() const { return mVertices.empty(); }

   private:
    std::vector<uint32_t> mPositions;  // ascending
    std::vector<uint32_t> mVertices;   // the vertex of each entry
  };
  // Texture-coordinate inputs by set number.
  using TTexCoordBindings = std::map<int32_t, SInputBinding>;
  // What a primitive's vertices are built into: the array the mesh takes
  // over as it is, and the indices it takes over.
  template <class V>
  struct SVertexBuild {
    std::unique_ptr<V[]> mVertices;
    uint32_t mCount = 0;
    std::vector<uint16_t> mIndices;
    TVertexMap mVertexMap;
    // Why the vertices could not be built.
    std::string mError;
  };

  // A "sampler2D" of an effect: its texture, filtering (TBasicEffect's
  // EFilteringMode) and wrap modes (ETextureMapMode); -1 for a sampler no
  // "newparam" declared.
  struct TextureSampler {
    std::shared_ptr<TTexture> mTexture;
    int32_t mFilter = -1;
    int32_t mWrapS = -1;
    int32_t mWrapT = -1;
  };

  // Imports the whole document under `root`: `name` is the container's base
  // name, `textureFolder` where images are sought (empty: "textures" beside
  // the document), `documentBytes` the document's size, the bound on every
  // count read from it, and `fileName` the document's file, which the log
  // lines name (empty for a document not read from a file: the base name
  // then serves).
  TDAEModelParser(const str& name, const TiXmlElement* root, const str& textureFolder, uint64_t documentBytes,
                  const str& fileName = str());
  ~TDAEModelParser();
  TDAEModelParser(const TDAEModelParser&) = delete;
  TDAEModelParser& operator=(const TDAEModelParser&) = delete;

  // Sources (dae_sources.cpp).
  bool ParseSource(const TiXmlElement* source);
  // The accessor of the source an "input" names (its "source" without the
  // first character), or null.
  const ArrayAccessor<float>* GetFloatSourceFromInput(const TiXmlElement* input) const;
  const ArrayAccessor<str>* GetStringSourceFromInput(const TiXmlElement* input) const;

  // Materials (dae_materials.cpp). The first call reads every image, effect
  // and material library of the document; each call then sets `effect` to
  // the effect stored under `id`, leaving it as it was when there is none.
  // Always true.
  bool FindMaterial(std::shared_ptr<TEffect>* effect, const str& id);
  // A "color" child's four numbers (missing ones 0), or all 0 without one.
  static TColor ParseColor(const TiXmlElement* element);
  // A "float" child's first number, or 0 without one.
  static float ParseFloat(const TiXmlElement* element);
  // "WRAP" 1, "MIRROR" 2, "CLAMP", "BORDER" and "NONE" 0, anything else 1.
  static int32_t NameToMapMode(std::string_view name);

  // The number of components a COLLADA value type holds ("float3" 3,
  // "float4x4" 16), compared in lower case; 1 for a name not in the table.
  static uint32_t ParamTypeToNumComponents(std::string_view type);
  // One matrix per element of the accessor: identity matrices resized to its
  // count, element k from component k, the translation (3, 7, 11) multiplied
  // by `factor`. A stride-16 accessor that binds no component leaves the
  // list as it is. Always true.
  static bool ReadMat4s(std::vector<TMat4>* list, const ArrayAccessor<float>& accessor, float factor);
  // Reads 16 numbers of a text into elements 0 to 15, row by row as written
  // (missing ones read 0); the translation is multiplied by `factor`.
  static void ScanMatrix(TMat4* matrix, const char* text, float factor);
  // Empties the list, then appends one integer per token.
  static void ParseIntArray(std::vector<int32_t>* list, const char* text);
  // Reads the element's text, then cuts or pads (with 0) the list to
  // `expected`; 0 means the element's "count". A count over the document's
  // bound fails with one log line, leaving the list empty.
  // The values stored are charged to `limits`' budget; past it the element
  // fails the same way.
  static bool ParseIntArrayElement(std::vector<int32_t>* list, const TiXmlElement* element, uint64_t expected,
                                   StateMaps& limits);

  TContainerFile::TCameraList mCameras;
  TContainerFile::TMeshList mMeshes;
  TContainerFile::TAnimationList mAnimations;
  TContainerFile::TModelList mModels;
  bool mSuccess = true;
  StateMaps mStateMaps;
  str mName;
  str mTextureFolder;
  float mUnitScale = 1.0f;
  const TiXmlElement* mRoot = nullptr;
  std::map<str, std::shared_ptr<TTexture>> mTextures;
  std::map<str, std::shared_ptr<TEffect>> mEffects;
  std::map<str, std::shared_ptr<TSkeleton>> mSkeletons;
  std::map<std::shared_ptr<TMesh>, TVertexMap> mMeshVertexMaps;
  std::map<str, std::vector<TMeshMaterialData>> mSceneInstances;
  std::map<str, std::vector<TMeshMaterialData>> mGeometryMeshes;
  std::map<str, std::vector<TMeshMaterialData>> mControllerSkins;
  std::map<str, TextureSampler> mSamplers;
  bool mLibrariesRead = false;

 private:
  // The folder beside the document, the "meter" of its unit.
  static str DefaultTextureFolder(const str& name);

  // Geometry (dae_geometry.cpp). Each primitive element becomes one mesh;
  // one whose indices leave their accessors or group, or that needs more
  // vertices than 16-bit indices reach, makes none and fails with one line.
  bool ParseGeometry(const TiXmlElement* geometry);
  bool ParseMesh(const str& id, const TiXmlElement* mesh);
  const ArrayAccessor<float>* ParseMeshVertices(const TiXmlElement* mesh) const;
  bool ParseMeshTypeElement(const str& id, const ArrayAccessor<float>* position, const TiXmlElement* element,
                            TRenderer::EDrawType drawType);
  bool AddMesh(const str& id, const str& material, const SInputBinding& position, const TTexCoordBindings& texCoords,
               SInputBinding normal, SInputBinding color, uint32_t inputs, const std::vector<int32_t>& indices,
               TRenderer::EDrawType drawType);
  bool GetTVertMesh(const std::vector<int32_t>& indices, uint32_t inputs, const SInputBinding& position,
                    const TTexCoordBindings& texCoords, const SInputBinding& normal, SVertexBuild<TVert>* out) const;
  bool GetTLitVertMesh(const std::vector<int32_t>& indices, uint32_t inputs, const SInputBinding& position,
                       const TTexCoordBindings& texCoords, const SInputBinding& color,
                       SVertexBuild<TLitVert>* out) const;
  template <class V, class Fill>
  bool BuildVertices(const std::vector<int32_t>& indices, uint32_t inputs, const SInputBinding& position,
                     const TTexCoordBindings& texCoords, const SInputBinding& other, SVertexBuild<V>* out,
                     Fill fill) const;
  // Registers a mesh under `id`, with "_" appended while the name is taken.
  void RegisterMesh(const str& id, const std::shared_ptr<TMesh>& mesh);

  // Scenes, skins and skeletons (dae_scenes.cpp).
  bool ParseLibraryVisualScene(const TiXmlElement* library);
  bool ParseVisualScene(const TiXmlElement* scene);
  bool FindRootSkeletonNode(const TiXmlElement* node, str* root, const TiXmlElement* scene);
  bool FindMutualAncestorBone(const TiXmlElement* scene, const str& a, const str& b, str* result);
  bool FindMutualAncestorBoneFromNode(const TiXmlElement* node, const str& a, bool* foundA, const str& b,
                                      bool* foundB, str* result);
  bool ParseNode(const TiXmlElement* node, const str& sceneId, const str& root);
  bool ParseMeshInstances(const str& nodeId, const TiXmlElement* instance, const str& root,
                          std::vector<TMeshMaterialData>* pieces);
  bool FindMesh(std::vector<TMeshMaterialData>* pieces, const str& geometryId);
  bool FindSkin(std::vector<TMeshMaterialData>* pieces, const str& controllerId, const str& root);
  bool ParseController(const TiXmlElement* controller);
  bool ParseSkin(const str& controllerId, const TiXmlElement* skin, const TMeshMaterialData& piece);
  bool CreateSkinnedMesh(const str& controllerId, const TMat4& bindShape, const ArrayAccessor<str>& jointNames,
                         const ArrayAccessor<float>& inverseBinds, const ArrayAccessor<float>& weights,
                         const char* vText, const std::vector<int32_t>& influenceCounts, uint32_t inputs,
                         uint32_t jointOffset, uint32_t weightOffset, const TMeshMaterialData& piece);
  bool FindSkeleton(std::shared_ptr<TSkeleton>* skeleton, const str& rootId);
  bool CreateSkeletonFromNode(std::shared_ptr<TSkeleton>* skeleton, const str& rootId, const TiXmlElement* element);
  bool CreateSkeletonFromRootNode(std::shared_ptr<TSkeleton>* skeleton, const TiXmlElement* node, const str& rootId);
  bool AddSkeletonBoneFromNode(std::vector<TBone>* bones, const TiXmlElement* node, uint32_t parent);

  // Animations (dae_animations.cpp).
  bool ParseLibraryAnimations(const TiXmlElement* library);
  bool ParseAnimations(const TiXmlElement* animation, std::vector<TAnimationChannel>* channels, float* duration);

  bool ParseImageLib(const TiXmlElement* root);
  bool ParseEffectLib(const TiXmlElement* root);
  bool ParseMaterialLib(const TiXmlElement* root);
  bool ParseImages(const TiXmlElement* element);
  bool ParseEffects(const TiXmlElement* library);
  bool ParseMaterials(const TiXmlElement* library);
  bool AddImage(const TiXmlElement* image);
  bool AddEffect(const TiXmlElement* effect);
  bool AddMaterial(const TiXmlElement* material);
  bool ParseNewParamSurfaces(const TiXmlElement* profile);
  bool ParseNewParamSamplers(const TiXmlElement* profile);
  bool ParseTechnique(const TiXmlElement* profile, const str& id);
  bool ReadEffect(const TiXmlElement* shading, T3dEffect* effect);

  // One line naming the document and the geometry; answers false.
  bool FailGeometry(const str& id, const std::string& why) const;
  void ReadUnitScale();
  bool ReadAllMeshes();
  bool ReadAllModels();
  bool ReadAllAnimations();
};

// Number reading, shared by the importer's parts. Every text is split on
// runs of white space; a token that does not begin with a number reads as
// 0, and a number stops at the first character that cannot continue it.
double jxDaeParseDouble(std::string_view token);
// The same, answering false when the token does not begin with a number.
bool jxDaeReadDouble(std::string_view token, double* value);
// A double narrowed to float without leaving float's range undefined: past
// it the value becomes an infinity of its sign.
float jxDaeToFloat(double value);
// An integer token (a leading "+" allowed), clamped to int32's range; 0 for
// a token that does not begin with one.
int32_t jxDaeParseInt(std::string_view token);
// The white-space separated tokens of a text (null reads as empty).
void jxDaeSplit(const char* text, std::vector<std::string_view>* tokens);
// The same tokens one at a time, read in place: a document's big arrays
// hold millions of values, and a list of them all would be a copy larger
// than the text.
class TDaeTokens {
 public:
  explicit TDaeTokens(const char* text) : mAt(text ? text : "") {}
  // The next token; false once the text is used up.
  bool Next(std::string_view* token) {
    while (IsSpace(*mAt)) ++mAt;
    if (!*mAt) return false;
    const char* start = mAt;
    while (*mAt && !IsSpace(*mAt)) ++mAt;
    *token = std::string_view(start, static_cast<size_t>(mAt - start));
    return true;
  }
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

 private:
  const char* mAt;
};
// The element's text, empty for an element without one (or none).
const char* jxDaeText(const TiXmlElement* element);
// An unsigned attribute read as a 64-bit count (absent or not a number: 0).
uint64_t jxDaeCountAttribute(const TiXmlElement* element, const char* name);

}  // namespace CV52
