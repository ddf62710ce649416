using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Loader;

namespace Coral.Managed;

// The collectible context that holds the game's assemblies. References between them resolve
// to what was loaded here; everything else falls back to the default context.
internal sealed class ScriptLoadContext : AssemblyLoadContext
{
	internal readonly List<Assembly> Loaded = new();
	internal readonly HashSet<System.IntPtr> Objects = new();

	public ScriptLoadContext(string name) : base(name, isCollectible: true) { }

	protected override Assembly Load(AssemblyName name)
	{
		foreach (var assembly in Loaded)
			if (AssemblyName.ReferenceMatchesDefinition(name, assembly.GetName()))
				return assembly;
		return null;
	}
}
