// Typing into the focused input field: characters at the caret, the editing keys, and the
// field's change and submit methods.
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "Scene/SceneSystem.h"
#include "Scene/UI/UIInteraction.h"
#include "Utils/StringUtils.h"

#include <algorithm>
#include <climits>

namespace Zelvane {

namespace {

	using Utils::IsUtf8Continuation;

	// Byte positions that never split a character's UTF-8 sequence.
	size_t PreviousCharacter(const std::string& text, size_t at)
	{
		if (at == 0)
			return 0;
		--at;
		while (at > 0 && IsUtf8Continuation(text[at]))
			--at;
		return at;
	}

	size_t NextCharacter(const std::string& text, size_t at)
	{
		if (at >= text.size())
			return text.size();
		++at;
		while (at < text.size() && IsUtf8Continuation(text[at]))
			++at;
		return at;
	}

	size_t CountCharacters(const std::string& text)
	{
		return size_t(std::count_if(text.begin(), text.end(), [](char byte) { return !IsUtf8Continuation(byte); }));
	}

	// No control characters, surrogate halves or values past Unicode.
	bool IsTypeable(char32_t c)
	{
		return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c < 0xE000) && c <= 0x10FFFF;
	}

	// One step of typing; true when the text changed. No selection is kept: the anchor follows the caret.
	bool Apply(UIInputFieldComponent& field, const TypedInput& step)
	{
		std::string& text = field.Text;
		size_t caret = Utils::Utf8SequenceStart(text, size_t(std::max(field.CaretPosition, 0)));
		bool changed = false;
		if (step.Character != 0)
		{
			const bool fits = field.CharacterLimit <= 0 || CountCharacters(text) < size_t(field.CharacterLimit);
			if (IsTypeable(step.Character) && fits)
			{
				const size_t before = text.size();
				std::string bytes;
				Utils::AppendUtf8(bytes, step.Character);
				text.insert(caret, bytes);
				caret += text.size() - before;
				changed = true;
			}
		}
		else
		{
			switch (step.Key)
			{
			case TextEditKey::Backspace:
				if (caret > 0)
				{
					const size_t from = PreviousCharacter(text, caret);
					text.erase(from, caret - from);
					caret = from;
					changed = true;
				}
				break;
			case TextEditKey::Delete:
				if (caret < text.size())
				{
					text.erase(caret, NextCharacter(text, caret) - caret);
					changed = true;
				}
				break;
			case TextEditKey::Left: caret = PreviousCharacter(text, caret); break;
			case TextEditKey::Right: caret = NextCharacter(text, caret); break;
			case TextEditKey::Home: caret = 0; break;
			case TextEditKey::End: caret = text.size(); break;
			default: break;
			}
		}
		field.CaretPosition = field.SelectionAnchor = int32_t(std::min<size_t>(caret, INT32_MAX));
		return changed;
	}

	// The method with the field's text; both are copied first, as the scripts may change the field.
	void Report(Scene& scene, EntityId entity, const std::string& method, const std::string& text)
	{
		SceneScriptSystem* scripts = SceneSystems::Get().Scripts;
		if (!scripts)
			return;
		const std::string name = method, value = text;
		ScriptMethodArgument argument;
		argument.Type = ScriptMethodArgument::Kind::String;
		argument.String = &value;
		scripts->InvokeScriptMethod(scene, entity, name, argument);
	}

}

void TypeIntoFocusedInputField(Scene& scene)
{
	std::vector<TypedInput>& typing = scene.UI.Typing;
	for (size_t i = 0; i < typing.size(); ++i)
	{
		// Looked up at every step: a method called for the last one may move the focus or remove the field.
		const EntityId entity = FindEntity(scene, scene.UI.FocusedInputField);
		auto* field = IsNullEntity(entity) ? nullptr : scene.Registry.TryGet<UIInputFieldComponent>(entity);
		if (!field || !field->Enabled)
			break;
		const TypedInput step = typing[i];
		if (step.Character == 0 && step.Key == TextEditKey::Submit)
			Report(scene, entity, field->OnSubmitMethod, field->Text);
		else if (Apply(*field, step))
			Report(scene, entity, field->OnValueChangedMethod, field->Text);
	}
	typing.clear();
}

}
